/*
 * Maps letter case independently of the locale, counts and cuts text at grapheme boundaries,
 * splits it into runs of letters and digits, and cleans out control characters. The case mappings
 * and the character count first look for a code unit of 0x80 or above and turn to ICU or Qt's
 * boundary finder only when there is one. The control-character functions share one pair of
 * predicates, so what hasControlCharacter reports is exactly what the other two replace or drop.
 * No state is kept between calls.
 */
#include "core/UnicodeText.h"

#include <QChar>
#include <QTextBoundaryFinder>

#include <algorithm>

#include <unicode/ustring.h>

namespace {

bool isAscii(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// Plain ASCII maps letter by letter, as the Unicode mapping does for it, without ICU.
QString mapAsciiCase(QStringView text, char16_t from, char16_t to)
{
    QString result(text.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(result.data());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // The two ASCII cases of a letter differ only in bit 0x20: 'A' is 0x41 and 0x41 ^ 0x20 is
        // 0x61, 'a'. The range test keeps digits and punctuation from being flipped.
        out[i] = c >= from && c <= to ? char16_t(c ^ 0x20) : c;
    }
    return result;
}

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
    // A mapping can be longer than its source: "ß" is one unit and its upper case "SS" two. ICU
    // then reports the length it needs, and a second call fills a buffer of that size. The status
    // must be reset in between, as ICU functions return at once when handed a failure.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        result.resize(needed);
        status = U_ZERO_ERROR;
        needed = map(reinterpret_cast<UChar *>(result.data()), needed, source, length, "", &status);
    }
    // A result that fills the buffer exactly leaves no room for a terminator, which ICU reports as
    // a warning and not as a failure. Real failures give the text back unmapped.
    if (U_FAILURE(status))
        return text.toString();
    // The mapped text can also be shorter than the buffer, whose unused tail is uninitialised and
    // has to go.
    result.resize(needed);
    return result;
}

} // namespace

QString lowercasedRoot(QStringView text)
{
    if (isAscii(text))
        return text.isEmpty() ? QString() : mapAsciiCase(text, u'A', u'Z');
    return mapCase(text, u_strToLower);
}

QString uppercasedRoot(QStringView text)
{
    if (isAscii(text))
        return text.isEmpty() ? QString() : mapAsciiCase(text, u'a', u'z');
    return mapCase(text, u_strToUpper);
}

bool isHorizontalWhitespace(char32_t c)
{
    if (c == u' ' || c == u'\t')
        return true;
    // Space is the only space separator in ASCII and was matched above, so the category lookup is
    // spared.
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
    // The finder starts at 0 and gives -1 past the end, so each positive boundary closes one
    // cluster: "é" written as "e" and a combining accent adds one, not two.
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
    // The last run has no separator after it to close it.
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
    // In "a", "e", combining accent, "b" with a limit of 2, position 2 splits the accented letter,
    // so the cut moves back to 1 and "a" is returned.
    qsizetype end = finder.isAtBoundary() ? limit : finder.toPreviousBoundary();
    // Reaching 0 means the first cluster alone exceeds the limit. The cut then falls at the limit,
    // one unit earlier if that would part a surrogate pair; a limit of 1 before such a pair gives
    // an empty view.
    if (end <= 0) {
        end = limit;
        if (text[end - 1].isHighSurrogate())
            --end;
    }
    return text.first(end);
}

// C0 but tab, DEL and C1.
// The bidi embeddings, overrides and isolates (U+202A–U+202E, U+2066–U+2069) count among
// them: an outside text could turn the order in which a stored text is shown around.
static bool isControlCharacter(char16_t u)
{
    return (u < 0x20 && u != u'\t') || (u >= 0x7F && u < 0xA0) || (u >= 0x202A && u <= 0x202E)
        || (u >= 0x2066 && u <= 0x2069);
}

// The line breaks among them (LF, VT, FF, CR and NEL) stand for a space.
static bool isBreakControl(char16_t u)
{
    return (u >= 0x0A && u <= 0x0D) || u == 0x85;
}

QString withoutControlCharacters(QString text)
{
    const QChar *begin = text.constData();
    const QChar *end = begin + text.size();
    const QChar *first = std::find_if(begin, end, [](QChar c) { return isControlCharacter(c.unicode()); });
    // Text with nothing to remove goes back as it came, without building a second string.
    if (first == end)
        return text;
    QString cleaned;
    cleaned.reserve(text.size());
    cleaned.append(begin, first - begin);
    for (const QChar *p = first; p != end; ++p) {
        const char16_t u = p->unicode();
        if (!isControlCharacter(u))
            cleaned += *p;
        else if (isBreakControl(u))
            cleaned += u' ';
    }
    return cleaned;
}

void appendWithoutControlCharacters(QString &out, QStringView text)
{
    // `text` must not be a view into `out`, because appending can move the buffer of `out`. With
    // no control character found, the slice below is empty and the loop does nothing.
    const QChar *first = std::find_if(text.begin(), text.end(), [](QChar c) { return isControlCharacter(c.unicode()); });
    out.append(text.begin(), first - text.begin());
    for (QChar c : text.sliced(first - text.begin())) {
        const char16_t u = c.unicode();
        if (!isControlCharacter(u))
            out += c;
        else if (isBreakControl(u))
            out += u' ';
    }
}

bool hasControlCharacter(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return isControlCharacter(c.unicode()); });
}
