#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// The elements of an OFX text, SGML (1.x) and XML (2.x) alike: the sections that hold
// text and never elements, and the values of the elements a transaction block is read
// from. Pure; any thread.
namespace OFXElements {

// Comments, processing instructions and CDATA sections hold text, never elements: a
// transaction commented out by a bank or a user is not one. Each ends at its own closing
// mark, a processing instruction without "?>" at its first ">" (SGML); one left open runs
// to the end of the text. The last search for each mark is remembered, so that many
// sections left open cost one search, not one each.
template<typename View, typename Mark>
class MarkupSections
{
public:
    explicit MarkupSections(View text)
        : text(text)
    {
    }

    // Just past the section that starts at `at`, or none when no section starts there.
    std::optional<qsizetype> endOf(qsizetype at)
    {
        const View rest = text.sliced(at);
        if (rest.startsWith(Mark("<!--")))
            return past(comment, Mark("-->"), at + 4);
        if (rest.startsWith(Mark("<![CDATA[")))
            return past(cdata, Mark("]]>"), at + 9);
        if (rest.startsWith(Mark("<?"))) {
            const qsizetype close = find(instruction, Mark("?>"), at + 2);
            if (close >= 0)
                return close + 2;
            return past(tagEnd, Mark(">"), at + 2);
        }
        return std::nullopt;
    }

private:
    struct Search
    {
        qsizetype from = -1;
        qsizetype found = -1;
    };

    qsizetype find(Search &search, Mark mark, qsizetype from)
    {
        if (search.from < 0 || from < search.from || (search.found >= 0 && search.found < from))
            search = {from, text.indexOf(mark, from)};
        return search.found;
    }

    qsizetype past(Search &search, Mark mark, qsizetype from)
    {
        const qsizetype found = find(search, mark, from);
        return found < 0 ? text.size() : found + mark.size();
    }

    View text;
    Search comment, cdata, instruction, tagEnd;
};

// The elements read from a transaction block, in the order of their slots.
enum Element { posted, amount, name, memo, payee, checkNumber, type, currencySymbol, elementCount };

// An element's value: a view of the block where it needs no decoding, else its own text.
struct ElementValue
{
    bool present = false;
    QStringView plain;
    std::optional<QString> decoded;
    qsizetype position = -1;  // of its tag in the block

    QStringView view() const { return decoded ? QStringView(*decoded) : plain; }
    QString text() const { return decoded ? *decoded : plain.toString(); }
};

// The value of each element: "<NAME>value" up to the next "<" or line feed, else
// "<NAME>value</NAME>"; the first occurrence with such a value wins, names in any letter
// case. A value written as a CDATA section is its content; any other comment, processing
// instruction or CDATA section is passed over. Trimmed; empty counts as absent. Found in
// one walk over the block's tags instead of one search per element.
std::array<ElementValue, elementCount> elementValues(QStringView block);

} // namespace OFXElements
