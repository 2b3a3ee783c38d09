#include "core/UnicodeText.h"

#include <QChar>
#include <QTextBoundaryFinder>

#include <algorithm>

#include <unicode/ustring.h>

namespace {

template<typename Map>
QString mapCase(QStringView text, Map map)
{
    if (text.isEmpty())
        return QString();
    const auto *source = reinterpret_cast<const UChar *>(text.utf16());
    const auto length = static_cast<int32_t>(text.size());
    QString result(text.size(), Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = map(reinterpret_cast<UChar *>(result.data()), length, source, length, "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        result.resize(needed);
        status = U_ZERO_ERROR;
        needed = map(reinterpret_cast<UChar *>(result.data()), needed, source, length, "", &status);
    }
    if (U_FAILURE(status))
        return text.toString();
    result.resize(needed);
    return result;
}

} // namespace

QString lowercasedRoot(QStringView text)
{
    return mapCase(text, u_strToLower);
}

QString uppercasedRoot(QStringView text)
{
    return mapCase(text, u_strToUpper);
}

bool isHorizontalWhitespace(char32_t c)
{
    if (c == u' ' || c == u'\t')
        return true;
    if (c < 0x80)
        return false;
    return QChar::category(c) == QChar::Separator_Space;
}

qsizetype characterCount(QStringView text)
{
    bool ascii = true;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.toString());
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QStringList letterAndDigitRuns(QStringView text)
{
    QStringList runs;
    QString current;
    for (const QChar c : text) {
        if (c.isLetterOrNumber()) {
            current.append(c);
        } else if (!current.isEmpty()) {
            runs.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty())
        runs.append(current);
    return runs;
}

QStringView prefixAtCharacterBoundary(QStringView text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    if (limit <= 0)
        return text.first(0);
    // Boundaries depend on a few characters around them only: a window past the limit
    // tells them, without looking at the rest of a long text.
    constexpr qsizetype lookAhead = 64;
    const QStringView window = text.first(std::min(text.size(), limit + lookAhead));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
    finder.setPosition(limit);
    qsizetype end = finder.isAtBoundary() ? limit : finder.toPreviousBoundary();
    if (end <= 0) {
        end = limit;
        if (text[end - 1].isHighSurrogate())
            --end;
    }
    return text.first(end);
}
