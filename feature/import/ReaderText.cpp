#include "import/ReaderText.h"

#include "core/CalendarDates.h"
#include "core/Trim.h"

#include <QHash>
#include <QTimeZone>

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

bool readsAsText(QStringView text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 || (u >= 0x7F && u < 0xA0)) && u != u'\t' && !isReaderNewline(c))
            return false;
    }
    return true;
}

template<typename Pred>
static QString trimmedBy(QStringView text, Pred pred)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && pred(text[start]))
        ++start;
    while (end > start && pred(text[end - 1]))
        --end;
    return text.sliced(start, end - start).toString();
}

QString trimmedWhitespace(QStringView text)
{
    return trimmedBy(text, isReaderWhitespace);
}

QString trimmedWhitespace(QString &&text)
{
    if (text.isEmpty() || (!isReaderWhitespace(text.front()) && !isReaderWhitespace(text.back())))
        return std::move(text);
    return trimmedWhitespace(QStringView(text));
}

QString trimmedWhitespaceAndNewlines(QStringView text)
{
    return trimmedPlatform(text);
}

QStringView trimmedViewWhitespaceAndNewlines(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isReaderWhitespaceOrNewline(text[start]))
        ++start;
    while (end > start && isReaderWhitespaceOrNewline(text[end - 1]))
        --end;
    return text.sliced(start, end - start);
}

// Already trimmed, with single spaces as the only whitespace.
static bool isNormalizedWhitespace(QStringView text)
{
    const qsizetype n = text.size();
    if (n == 0)
        return true;
    if (text[0] == u' ' || text[n - 1] == u' ')
        return false;
    bool previousSpace = false;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u' ') {
            if (previousSpace)
                return false;
            previousSpace = true;
        } else {
            if (isReaderWhitespaceOrNewline(c))
                return false;
            previousSpace = false;
        }
    }
    return true;
}

QString normalizedWhitespace(const QString &text)
{
    if (isNormalizedWhitespace(text))
        return text;
    return normalizedWhitespace(QStringView(text));
}

QString normalizedWhitespace(QStringView text)
{
    if (isNormalizedWhitespace(text))
        return text.toString();
    // Measured first and made at its size: a stored text keeps no room it does not use.
    const qsizetype n = text.size();
    qsizetype length = 0;
    bool pendingSpace = false;
    for (qsizetype i = 0; i < n; ++i) {
        if (isReaderWhitespaceOrNewline(text[i])) {
            pendingSpace = true;
        } else {
            length += pendingSpace && length > 0 ? 2 : 1;
            pendingSpace = false;
        }
    }
    QString result(length, Qt::Uninitialized);
    QChar *out = result.data();
    pendingSpace = false;
    bool any = false;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (isReaderWhitespaceOrNewline(c)) {
            pendingSpace = true;
        } else {
            if (pendingSpace && any)
                *out++ = u' ';
            *out++ = c;
            pendingSpace = false;
            any = true;
        }
    }
    return result;
}

bool LineCursor::next(QStringView &line)
{
    if (m_done)
        return false;
    const qsizetype n = m_text.size();
    qsizetype end = m_position;
    while (end < n && !isReaderNewline(m_text[end]))
        ++end;
    line = m_text.sliced(m_position, end - m_position);
    ++m_number;
    if (end == n) {
        m_done = true;
    } else {
        m_position = end + 1;
        if (m_text[end] == u'\r' && m_position < n && m_text[m_position] == u'\n')
            ++m_position;
    }
    return true;
}

std::optional<Decimal> parsePlainDecimal(QStringView text)
{
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    bool digit = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9') {
            digit = true;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digit)
        return std::nullopt;
    return Decimal::parse(text);
}

std::optional<QDateTime> localMidnight(int year, int month, int day)
{
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    const QDateTime start = CalendarDates::startOfDay(date, CalendarDates::current());
    if (!start.isValid())
        return std::nullopt;
    // The instant alone, in UTC: compact, and read the same by every zone-aware caller.
    return QDateTime::fromMSecsSinceEpoch(start.toMSecsSinceEpoch(), Qt::UTC);
}

QString elidedForMessage(QStringView text)
{
    constexpr qsizetype limit = 64;
    if (text.size() <= limit)
        return text.toString();
    return text.first(limit).toString() + QChar(0x2026);
}

// Sorts keys, moments with the rows' places, and moves the rows along the permutation:
// 16 bytes a row beside the list. For many distinct moments.
static void sortByKeys(Transaction *items, qsizetype n)
{
    std::vector<std::pair<qint64, qsizetype>> keys;
    keys.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i)
        keys.emplace_back(items[i].date().toMSecsSinceEpoch(), i);
    std::sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    // Position i takes the transaction at keys[i].second: follow each cycle of the
    // permutation, moving the transactions in place.
    std::vector<bool> placed(size_t(n), false);
    for (qsizetype start = 0; start < n; ++start) {
        if (placed[size_t(start)])
            continue;
        Transaction held = std::move(items[start]);
        qsizetype position = start;
        while (keys[size_t(position)].second != start) {
            const qsizetype source = keys[size_t(position)].second;
            items[position] = std::move(items[source]);
            placed[size_t(position)] = true;
            position = source;
        }
        items[position] = std::move(held);
        placed[size_t(position)] = true;
    }
}

// Counts the rows of each moment and gives every row its place, 4 bytes a row: a
// statement names few days. False, with nothing moved, when the moments are too many
// for that to be the smaller way.
static bool sortByCounts(Transaction *items, qsizetype n)
{
    if (n > qsizetype(std::numeric_limits<quint32>::max()))
        return false;
    const qsizetype mostMoments = std::max<qsizetype>(64, n / 4);
    QHash<qint64, quint32> next;  // by moment: its rows' count, then the place of its next row
    for (qsizetype i = 0; i < n; ++i) {
        ++next[items[i].date().toMSecsSinceEpoch()];
        if (next.size() > mostMoments)
            return false;
    }
    std::vector<qint64> moments;
    moments.reserve(size_t(next.size()));
    for (auto it = next.cbegin(); it != next.cend(); ++it)
        moments.push_back(it.key());
    std::sort(moments.begin(), moments.end(), std::greater<>());
    quint32 place = 0;
    for (qint64 moment : moments)
        place += std::exchange(next[moment], place);
    // Rows of one moment take their places in list order, which keeps them stable.
    std::vector<quint32> places(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i)
        places[size_t(i)] = next[items[i].date().toMSecsSinceEpoch()]++;
    // Each swap puts one row in its place.
    for (qsizetype i = 0; i < n; ++i) {
        while (places[size_t(i)] != quint32(i)) {
            const quint32 target = places[size_t(i)];
            std::swap(items[i], items[target]);
            std::swap(places[size_t(i)], places[target]);
        }
    }
    return true;
}

QList<Transaction> sortedNewestFirst(QList<Transaction> &&transactions)
{
    QList<Transaction> sorted = std::move(transactions);
    const qsizetype n = sorted.size();
    if (n < 2)
        return sorted;
    Transaction *items = sorted.data();
    // A file in order, newest or (as most banks write) oldest first, needs no room at all.
    bool newestFirst = true;
    bool oldestFirst = true;
    qint64 previous = items[0].date().toMSecsSinceEpoch();
    for (qsizetype i = 1; i < n && (newestFirst || oldestFirst); ++i) {
        const qint64 moment = items[i].date().toMSecsSinceEpoch();
        newestFirst = newestFirst && moment <= previous;
        oldestFirst = oldestFirst && moment >= previous;
        previous = moment;
    }
    if (newestFirst)
        return sorted;
    if (oldestFirst) {
        // Reversed, then each run of one moment turned back to the order it came in.
        std::reverse(items, items + n);
        for (qsizetype start = 0; start < n;) {
            const qint64 moment = items[start].date().toMSecsSinceEpoch();
            qsizetype end = start + 1;
            while (end < n && items[end].date().toMSecsSinceEpoch() == moment)
                ++end;
            std::reverse(items + start, items + end);
            start = end;
        }
        return sorted;
    }
    if (!sortByCounts(items, n))
        sortByKeys(items, n);
    return sorted;
}

QString storableText(QStringView text)
{
    if (!hasControlCharacter(text))
        return normalizedWhitespace(text);
    return normalizedWhitespace(withoutControlCharacters(text.toString()));
}

QString storableText(const QString &text)
{
    if (!hasControlCharacter(text))
        return normalizedWhitespace(text);
    return normalizedWhitespace(withoutControlCharacters(text));
}
