/*
 * Looks for a stored merchant in a text and, failing that, tidies the text itself into a name.
 * normalize() cuts overlong text, asks the shared cache and on a miss runs computeNormalized(),
 * which searches the lower-cased text for the stored patterns as whole words; cleanMerchantName()
 * takes over when none is found. The merchant table and the index over it are built on first use
 * and stay unchanged afterwards, so positions in one remain valid in the other. Cheap ASCII checks
 * spare the regular expressions where they cannot match.
 */
#include "model/MerchantNormalizationService.h"

#include "core/IcuRegex.h"
#include "core/Trim.h"
#include "core/UnicodeText.h"
#include "model/NormalizationCache.h"

#include <QChar>
#include <QHash>
#include <QStringList>
#include <QVarLengthArray>

#include <algorithm>
#include <array>

namespace {

struct MerchantRow
{
    const char16_t *pattern;
    const char16_t *displayName;
};

constexpr MerchantRow storedMerchants[] = {
#include "model/KnownMerchants.inc"
};

// Needs index >= 1. A surrogate pair that ends at `index` is joined into one code point; an
// unpaired surrogate comes back as its own unit value.
char32_t codePointBefore(QStringView text, qsizetype index)
{
    const QChar c = text[index - 1];
    if (c.isLowSurrogate() && index >= 2 && text[index - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[index - 2], c);
    return c.unicode();
}

char32_t codePointAt(QStringView text, qsizetype index)
{
    const QChar c = text[index];
    if (c.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[index + 1]);
    return c.unicode();
}

// Marks count as part of a word, so a pattern that ends just before a combining accent is not
// taken for a whole word.
bool isWordLetter(char32_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    return QChar::isLetter(c) || QChar::isMark(c);
}

// Most names have a handful of words: kept on the stack.
using Words = QVarLengthArray<QStringView, 16>;

// Words split at horizontal white space, empty ones dropped.
Words horizontalWords(QStringView text)
{
    Words words;
    qsizetype start = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char32_t c = codePointAt(text, i);
        const qsizetype width = c > 0xFFFF ? 2 : 1;
        if (isHorizontalWhitespace(c)) {
            if (start >= 0)
                words.append(text.mid(start, i - start));
            start = -1;
        } else if (start < 0) {
            start = i;
        }
        // The loop itself adds one, so a pair advances by two units in all. This comes last
        // because the branches above need `i` at the character's first unit.
        i += width - 1;
    }
    if (start >= 0)
        words.append(text.mid(start));
    return words;
}

QString joinWords(const Words &words, qsizetype count)
{
    QString joined;
    joined.reserve(count * 8);
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0)
            joined.append(u' ');
        joined.append(words[i]);
    }
    return joined;
}

// Length of the first user-perceived character: a code point and the marks that follow it.
qsizetype firstCharacterLength(QStringView word)
{
    // `word` must not be empty. For e followed by U+0301 the length is 2, so the accent is
    // upper-cased together with its letter.
    qsizetype i = codePointAt(word, 0) > 0xFFFF ? 2 : 1;
    while (i < word.size()) {
        const char32_t c = codePointAt(word, i);
        if (!QChar::isMark(c) && c != 0x200D)
            break;
        i += c > 0xFFFF ? 2 : 1;
    }
    return i;
}

bool isAscii(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// In ASCII text, the regular expressions' \s can only be one of these; used to rule a
// match out before the expression is run (a superset: the expression still decides).
bool mayBeAsciiSpace(char16_t c)
{
    return c <= 0x20;
}

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Whether "^\d{3,}\s+" can match ASCII `text`: three digits and then a space.
bool mayHaveLeadingNumber(QStringView text)
{
    qsizetype digits = 0;
    while (digits < text.size() && isAsciiDigit(text[digits].unicode()))
        ++digits;
    // "1234 SHOP" passes with four digits and a space; "12 SHOP" has too few digits, and "1234"
    // has nothing after them.
    return digits >= 3 && digits < text.size() && mayBeAsciiSpace(text[digits].unicode());
}

// Whether "\s+(NR|REF|NO)\s*\d+$" (any case) can match ASCII `text`.
bool mayHaveTrailingReference(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && isAsciiDigit(text[end - 1].unicode()))
        --end;
    if (end == text.size())
        return false;
    // Read backwards: in "SHOP REF 123" `end` goes from 12 to 9 past the digits and to 8 past the
    // space, where REF ends; the unit at 4 is the space required before it.
    while (end > 0 && mayBeAsciiSpace(text[end - 1].unicode()))
        --end;
    const auto endsWith = [&](QLatin1StringView word) {
        return end > word.size() && text.mid(end - word.size(), word.size()).compare(word, Qt::CaseInsensitive) == 0
            && mayBeAsciiSpace(text[end - word.size() - 1].unicode());
    };
    return endsWith(QLatin1StringView("nr")) || endsWith(QLatin1StringView("ref"))
        || endsWith(QLatin1StringView("no"));
}

// The known merchants' patterns by their first UTF-16 unit, each list in table order, so
// that one pass over a text finds the first pattern of the table that it holds.
class PatternIndex
{
public:
    explicit PatternIndex(const QList<MerchantNormalizationService::KnownMerchant> &table)
    {
        // Rows are added in table order, so each list ascends; firstKnownMerchant() relies on that
        // to stop as soon as a candidate can no longer beat its match. Empty patterns are left
        // out, having no first unit to file them under.
        for (qsizetype i = 0; i < table.size(); ++i) {
            const QString &pattern = table[i].pattern;
            if (pattern.isEmpty())
                continue;
            const char16_t first = pattern.front().unicode();
            if (first < m_ascii.size())
                m_ascii[first].append(i);
            else
                m_other[first].append(i);
        }
    }
    const QList<qsizetype> *startingWith(char16_t c) const
    {
        if (c < m_ascii.size())
            return m_ascii[c].isEmpty() ? nullptr : &m_ascii[c];
        const auto found = m_other.constFind(c);
        return found == m_other.cend() ? nullptr : &*found;
    }

private:
    std::array<QList<qsizetype>, 128> m_ascii;
    QHash<char16_t, QList<qsizetype>> m_other;
};

bool boundedAsWord(QStringView lowerText, qsizetype at, qsizetype end)
{
    // The ends of the text count as boundaries. "shop" stands as a word in "shop24" and
    // "shop-berlin" but not in "shops".
    const bool startsWord = at == 0 || !isWordLetter(codePointBefore(lowerText, at));
    return startsWord && (end == lowerText.size() || !isWordLetter(codePointAt(lowerText, end)));
}

// The index in the table of the first merchant whose pattern `lowerText` holds as a word
// (MerchantNormalizationService::containsAsWord), or the table's size.
qsizetype firstKnownMerchant(QStringView lowerText)
{
    const auto &table = MerchantNormalizationService::knownMerchants();
    static const PatternIndex index(table);
    // The table's size stands for no match, and `best` can only fall from there. With row 7 found
    // at the start of the text and row 2 further on, 2 wins: table order counts, not position in
    // the text.
    qsizetype best = table.size();
    for (qsizetype at = 0; at < lowerText.size(); ++at) {
        const QList<qsizetype> *candidates = index.startingWith(lowerText[at].unicode());
        if (!candidates)
            continue;
        for (const qsizetype candidate : *candidates) {
            if (candidate >= best)
                break;
            const QString &pattern = table[candidate].pattern;
            const qsizetype end = at + pattern.size();
            if (end <= lowerText.size() && lowerText.mid(at, pattern.size()) == pattern
                && boundedAsWord(lowerText, at, end)) {
                best = candidate;
                break;
            }
        }
    }
    return best;
}

} // namespace

const QList<MerchantNormalizationService::KnownMerchant> &MerchantNormalizationService::knownMerchants()
{
    static const QList<KnownMerchant> table = [] {
        QList<KnownMerchant> rows;
        for (const MerchantRow &row : storedMerchants)
            rows.append({QString::fromUtf16(row.pattern), QString::fromUtf16(row.displayName)});
        // A longer pattern goes ahead of a shorter one it contains, so "shop express" is found
        // before "shop". Equal lengths keep the order of the stored rows, which decides between
        // them.
        std::stable_sort(rows.begin(), rows.end(), [](const KnownMerchant &a, const KnownMerchant &b) {
            return a.pattern.size() > b.pattern.size();
        });
        return rows;
    }();
    return table;
}

QString MerchantNormalizationService::normalize(const QString &text)
{
    if (text.size() > longestInput)
        return normalize(prefixAtCharacterBoundary(text, longestInput).toString());
    NormalizationCache &cache = NormalizationCache::shared();
    if (std::optional<QString> hit = cache.lookup(text))
        return *hit;
    QString name = computeNormalized(text);
    cache.store(name, text);
    return name;
}

bool MerchantNormalizationService::containsAsWord(QStringView lowerText, QStringView pattern)
{
    if (pattern.isEmpty())
        return false;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = lowerText.indexOf(pattern, from);
        if (at < 0)
            return false;
        if (boundedAsWord(lowerText, at, at + pattern.size()))
            return true;
        // Moves on by one unit, not by the pattern's length, so overlapping occurrences are tried
        // as well. In "shops shop" the hit at 0 fails on the s, and the one at 6 succeeds.
        from = at + 1;
    }
}

QString MerchantNormalizationService::computeNormalized(QStringView text)
{
    // Lower-casing keeps white space as it is, so ASCII text is trimmed first, once.
    const QString lower = isAscii(text) ? lowercasedRoot(trimmedPlatformView(text)) : trimmedPlatform(lowercasedRoot(text));
    const auto &table = knownMerchants();
    const qsizetype known = firstKnownMerchant(lower);
    if (known < table.size())
        return table[known].displayName;
    return cleanMerchantName(text);
}

QString MerchantNormalizationService::cleanMerchantName(QStringView text)
{
    static const IcuRegex leadingNumber(u"^\\d{3,}\\s+");
    static const IcuRegex trailingReference(u"\\s+(NR|REF|NO)\\s*\\d+$", IcuRegex::caseInsensitive);
    static const IcuRegex maskedCard(u"\\d{6}\\*+\\d{4}");

    QString s = trimmedPlatform(text);
    // The expressions are run only where they can match: in ASCII text that is known
    // beforehand.
    const bool ascii = isAscii(s);

    // The empty check has to precede codePointAt(), which reads the first unit. "1234 SHOP"
    // becomes "SHOP".
    if (!s.isEmpty() && QChar::isDigit(codePointAt(s, 0)) && (!ascii || mayHaveLeadingNumber(s))) {
        if (const auto match = leadingNumber.firstMatch(s))
            s = s.mid(match->second);
    }

    {
        const Words words = horizontalWords(s);
        // One repeat of the last word is dropped; the comparison is case-sensitive. This runs
        // before the reference is removed, since "SHOP REF 12 12" must first become "SHOP REF 12"
        // for that expression to match. joinWords() builds a new string before `s` is replaced,
        // and the views into the old one end with this block.
        if (words.size() >= 2 && words.last() == words[words.size() - 2])
            s = joinWords(words, words.size() - 1);
    }

    if (!s.isEmpty() && QChar::isDigit(codePointBefore(s, s.size())) && (!ascii || mayHaveTrailingReference(s)))
        s = trailingReference.removingMatches(s);
    if (s.contains(u'*'))
        s = maskedCard.removingMatches(s);

    const Words words = horizontalWords(s);
    QString result;
    result.reserve(s.size());
    for (const QStringView word : words) {
        if (!result.isEmpty())
            result.append(u' ');
        if (isAscii(word)) {
            // The Unicode mapping of ASCII, letter by letter.
            const char16_t head = word.front().unicode();
            // ASCII letters differ in case by the bit 0x20 alone: a is 0x61, A is 0x41. The range
            // check keeps digits and punctuation from being altered.
            result.append(QChar(head >= u'a' && head <= u'z' ? char16_t(head ^ 0x20) : head));
            for (const QChar c : word.mid(1)) {
                const char16_t unit = c.unicode();
                result.append(QChar(unit >= u'A' && unit <= u'Z' ? char16_t(unit ^ 0x20) : unit));
            }
            continue;
        }
        const qsizetype head = firstCharacterLength(word);
        result.append(uppercasedRoot(word.left(head)));
        result.append(lowercasedRoot(word.mid(head)));
    }
    return result;
}
