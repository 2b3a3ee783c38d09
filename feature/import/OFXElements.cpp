/*
 * Picks the values of eight elements out of one transaction block, whether or not their closing
 * tags are written. The walk gathers two readings for each element, a raw and an enclosed one;
 * only afterwards is one chosen, decoded where it holds references, and trimmed. Values without
 * references stay views into the block, so the block must outlive them unchanged.
 */
#include "import/OFXElements.h"

#include "import/ReaderText.h"

#include <algorithm>

namespace OFXElements {

// "&amp;", "&lt;", "&#233;" ... stand for one character in SGML and XML values alike.
// A reference that names nothing is kept as written.
static QString decodedCharacterReferences(QStringView text)
{
    if (!text.contains(u'&'))
        return text.toString();
    static const std::pair<QStringView, char16_t> named[] = {
        {u"amp", u'&'}, {u"lt", u'<'}, {u"gt", u'>'}, {u"quot", u'"'}, {u"apos", u'\''},
    };
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype semicolon = text[i] == u'&' ? text.indexOf(u';', i + 1) : -1;
        // The highest code point, "&#x10FFFF;", has its semicolon 9 places after the "&". The
        // limit keeps a lone "&" from pairing with a distant semicolon.
        if (semicolon < 0 || semicolon - i > 10) {
            result += text[i++];
            continue;
        }
        const QStringView name = text.sliced(i + 1, semicolon - i - 1);
        std::optional<char32_t> character;
        for (const auto &[entity, value] : named) {
            if (name == entity)
                character = value;
        }
        if (!character && name.size() > 1 && name[0] == u'#') {
            const bool hex = name[1] == u'x' || name[1] == u'X';
            bool ok = false;
            const uint value = name.sliced(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
            // toUInt also accepts forms such as a leading plus sign; this check keeps "&#+65;" as
            // written.
            const bool digitsOnly = std::all_of(name.begin() + (hex ? 2 : 1), name.end(), [hex](QChar c) {
                return (c >= u'0' && c <= u'9') || (hex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
            });
            if (ok && digitsOnly && value > 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF))
                character = char32_t(value);
        }
        if (!character) {
            // Only the "&" is copied, so a reference further on is still found: "&x&lt;" becomes
            // "&x<".
            result += text[i++];
            continue;
        }
        // The result is not scanned again: "&amp;lt;" gives "&lt;", not "<".
        result += QString::fromUcs4(&*character, 1);
        i = semicolon + 1;
    }
    return result;
}

// `upper` must be upper-case already, as only `text` is folded. The length check keeps upper[k] in
// range.
static bool equalsNoCase(QStringView text, QLatin1StringView upper)
{
    if (text.size() != upper.size())
        return false;
    for (qsizetype k = 0; k < text.size(); ++k) {
        const char16_t c = text[k].unicode();
        const char16_t u = c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
        if (u != char16_t(upper[k].unicode()))
            return false;
    }
    return true;
}

// The first `c` at or after `from`, or -1. The distances in a block are short: a plain
// loop costs less than the library's search.
static qsizetype nextIndexOf(QStringView text, char16_t c, qsizetype from)
{
    const char16_t *chars = text.utf16();
    for (qsizetype i = std::max<qsizetype>(from, 0); i < text.size(); ++i) {
        if (chars[i] == c)
            return i;
    }
    return -1;
}

std::array<ElementValue, elementCount> elementValues(QStringView block)
{
    // Must keep the order of the Element enum: the index found here is the slot in the result.
    static constexpr QLatin1StringView names[elementCount] = {
        QLatin1StringView("DTPOSTED"), QLatin1StringView("TRNAMT"), QLatin1StringView("NAME"),
        QLatin1StringView("MEMO"), QLatin1StringView("PAYEE"), QLatin1StringView("CHECKNUM"),
        QLatin1StringView("TRNTYPE"), QLatin1StringView("CURSYM")};
    static constexpr QStringView cdataOpen = u"<![CDATA[";
    static constexpr QStringView cdataClose = u"]]>";
    struct Found
    {
        std::optional<QStringView> raw;       // the value up to "<" or a line feed, or CDATA
        bool literal = false;
        std::optional<QStringView> enclosed;  // the value of "<NAME>value</NAME>"
        bool enclosedDone = false;
        qsizetype rawAt = -1;
        qsizetype enclosedAt = -1;
    };
    std::array<Found, elementCount> found;
    MarkupSections<QStringView, QLatin1StringView> sections(block);
    for (qsizetype at = nextIndexOf(block, u'<', 0); at >= 0; at = nextIndexOf(block, u'<', at + 1)) {
        // A value written as a CDATA section was taken with its element's tag.
        if (at + 1 < block.size() && (block[at + 1] == u'!' || block[at + 1] == u'?')) {
            // Stepping to the section's last character makes the loop go on right behind it, so
            // tags inside are not seen.
            if (const std::optional<qsizetype> end = sections.endOf(at))
                at = *end - 1;
            continue;
        }
        const qsizetype nameEnd = nextIndexOf(block, u'>', at + 1);
        if (nameEnd < 0)
            break;
        // The names are 4 (NAME) to 8 (DTPOSTED) characters long; a shorter or longer one added to
        // the list needs these bounds widened.
        if (nameEnd - at - 1 > 8 || nameEnd - at - 1 < 4)
            continue;
        const QStringView tag = block.sliced(at + 1, nameEnd - at - 1);
        int element = -1;
        for (int k = 0; k < elementCount && element < 0; ++k) {
            if (equalsNoCase(tag, names[k]))
                element = k;
        }
        if (element < 0)
            continue;
        Found &f = found[size_t(element)];
        const qsizetype start = nameEnd + 1;
        if (!f.raw) {
            if (block.sliced(start).startsWith(cdataOpen)) {
                const qsizetype contentStart = start + cdataOpen.size();
                const qsizetype contentEnd = block.indexOf(cdataClose, contentStart);
                // An empty or unclosed section leaves raw unset, so a later tag of the same name
                // can still supply the value.
                if (contentEnd > contentStart) {
                    f.raw = block.sliced(contentStart, contentEnd - contentStart);
                    f.literal = true;
                    f.rawAt = at;
                }
            } else {
                qsizetype end = start;
                while (end < block.size() && block[end] != u'<' && block[end] != u'\n')
                    ++end;
                // A line feed straight after the tag gives no raw value; for "<NAME>\nShop</NAME>"
                // the enclosed reading below finds "Shop".
                if (end > start) {
                    f.raw = block.sliced(start, end - start);
                    f.rawAt = at;
                }
            }
        }
        // Counts only if the next "<" starts this element's closing tag. In "<NAME>x</NAME>" that
        // is index 7, and the ">" is expected at 7 + 2 + 4 = 13, the last of 14 characters.
        if (!f.enclosed && !f.enclosedDone) {
            const qsizetype end = nextIndexOf(block, u'<', start);
            if (end < 0) {
                f.enclosedDone = true;
            } else if (end + 2 + tag.size() < block.size() && block[end + 1] == u'/'
                       && equalsNoCase(block.sliced(end + 2, tag.size()), names[element])
                       && block[end + 2 + tag.size()] == u'>') {
                f.enclosed = block.sliced(start, end - start);
                f.enclosedAt = at;
            }
        }
    }
    std::array<ElementValue, elementCount> values;
    for (int k = 0; k < elementCount; ++k) {
        const Found &f = found[size_t(k)];
        // The raw reading wins even over an enclosed one found earlier in the block, and the
        // position follows the same choice.
        const std::optional<QStringView> raw = f.raw ? f.raw : f.enclosed;
        if (!raw)
            continue;
        ElementValue &value = values[size_t(k)];
        value.position = f.raw ? f.rawAt : f.enclosedAt;
        // CDATA content is literal: "&amp;" stays five characters there.
        if ((f.raw && f.literal) || nextIndexOf(*raw, u'&', 0) < 0) {
            value.plain = trimmedViewWhitespaceAndNewlines(*raw);
            value.present = !value.plain.isEmpty();
        } else {
            // Decoded before trimming, so a blank written as "&#32;" at either end is cut off too.
            value.decoded = trimmedWhitespaceAndNewlines(decodedCharacterReferences(*raw));
            value.present = !value.decoded->isEmpty();
        }
    }
    return values;
}

} // namespace OFXElements
