#include "import/ReaderText.h"

#include "core/CalendarDates.h"
#include "core/Trim.h"

#include <QTimeZone>

#include <algorithm>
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
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && isReaderWhitespaceOrNewline(text[i]))
            ++i;
        const qsizetype start = i;
        while (i < n && !isReaderWhitespaceOrNewline(text[i]))
            ++i;
        if (i > start) {
            if (!result.isEmpty())
                result += u' ';
            result += text.sliced(start, i - start);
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

std::optional<int> parseWholeNumber(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return int(value);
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

QList<Transaction> sortedNewestFirst(QList<Transaction> &&transactions)
{
    const qsizetype n = transactions.size();
    std::vector<std::pair<qint64, qsizetype>> keys;
    keys.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i)
        keys.emplace_back(transactions.at(i).date().toMSecsSinceEpoch(), i);
    std::sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    // Position i takes the transaction at keys[i].second: follow each cycle of the
    // permutation, moving the transactions in place.
    QList<Transaction> sorted = std::move(transactions);
    Transaction *items = sorted.data();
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
    return sorted;
}

static bool isControlCharacter(char16_t u)
{
    return u < 0x20 && u != u'\t';
}

QString withoutControlCharacters(QString text)
{
    const QChar *begin = text.constData();
    const QChar *end = begin + text.size();
    const QChar *first = std::find_if(begin, end, [](QChar c) { return isControlCharacter(c.unicode()); });
    if (first == end)
        return text;
    QString cleaned;
    cleaned.reserve(text.size());
    cleaned.append(begin, first - begin);
    for (const QChar *p = first; p != end; ++p) {
        const char16_t u = p->unicode();
        if (!isControlCharacter(u))
            cleaned += *p;
        else if (u >= 0x0A && u <= 0x0D)
            cleaned += u' ';
    }
    return cleaned;
}

void appendWithoutControlCharacters(QString &out, QStringView text)
{
    const QChar *first = std::find_if(text.begin(), text.end(), [](QChar c) { return isControlCharacter(c.unicode()); });
    out.append(text.begin(), first - text.begin());
    for (QChar c : text.sliced(first - text.begin())) {
        const char16_t u = c.unicode();
        if (!isControlCharacter(u))
            out += c;
        else if (u >= 0x0A && u <= 0x0D)
            out += u' ';
    }
}

static bool hasControlCharacter(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return isControlCharacter(c.unicode()); });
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
