/*
 * Looks up Belgian banks in tables compiled into the program. An IBAN is normalized and cut down
 * to its three-character bank code; the code selects two characters of the index, and these give
 * the row number in the bank table. Any step that fails ends the lookup with no bank. Row order
 * and index must change together, since the index refers to banks by position.
 */
#include "model/BelgianBankDirectory.h"

#include "model/IBANMatcher.h"
#include "model/UserCharacters.h"

#include <string_view>

struct BelgianBankRow
{
    std::u16string_view bic, nl, fr, de, en;
};

#include "BelgianBankTable.inc"

static constexpr qsizetype belgianBankRowCount = std::size(belgianBankRows);

// Wraps the characters without copying them, so they must outlive every text that still shares
// them. This suits table data only, not temporary buffers.
static QString staticText(std::u16string_view text)
{
    return QString::fromRawData(reinterpret_cast<const QChar *>(text.data()), qsizetype(text.size()));
}

static BelgianBank bankAtRow(qsizetype row)
{
    const BelgianBankRow &r = belgianBankRows[row];
    return BelgianBank{staticText(r.bic), staticText(r.nl), staticText(r.fr), staticText(r.de),
                       staticText(r.en)};
}

// A code as a decimal integer: optional sign, then ASCII digits only.
static std::optional<int> parseCode(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        i = 1;
    }
    if (i == text.size())
        return std::nullopt;
    // There is no overflow check here: the caller admits three characters, which keeps the value
    // at 999 or below.
    int value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return negative ? -value : value;
}

static int base36Digit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'z')
        return u - u'a' + 10;
    return -1;
}

std::optional<BelgianBank> BelgianBankDirectory::bankForCode(QStringView code)
{
    // Anything that is not three ASCII characters fails the parse below as well.
    if (code.size() != 3)
        return std::nullopt;
    // A sign passes the parser, so "+12" is looked up as code 12, while "-12" is stopped by the
    // range check.
    const auto value = parseCode(code);
    if (!value || *value < 0 || *value > 999)
        return std::nullopt;
    // Code "096" gives 96 and reads the characters at 192 and 193.
    const QStringView entry = codeIndex().sliced(2 * *value, 2);
    if (entry[0] == u'.')
        return std::nullopt;
    const int high = base36Digit(entry[0]);
    const int low = base36Digit(entry[1]);
    if (high < 0 || low < 0)
        return std::nullopt;
    // For example, "1a" is 1 * 36 + 10, row 46.
    const int row = high * 36 + low;
    if (row >= belgianBankRowCount)
        return std::nullopt;
    return bankAtRow(row);
}

std::optional<BelgianBank> BelgianBankDirectory::bankFromIBAN(QStringView iban)
{
    // A failed normalization becomes an empty text, which the length check below turns into no
    // bank.
    const QString normalized = IBANMatcher::normalize(iban).value_or(QString());
    const QList<QStringView> characters = userCharacters(normalized);
    if (characters.size() != 16 || characters[0] != u"B" || characters[1] != u"E")
        return std::nullopt;
    QString code;
    // Positions 4 to 6 follow the country letters and the two check digits.
    for (int i = 4; i < 7; ++i)
        code += characters[i];
    return bankForCode(code);
}

const QList<BelgianBank> &BelgianBankDirectory::banks()
{
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const QList<BelgianBank> all = [] {
        QList<BelgianBank> rows;
        rows.reserve(belgianBankRowCount);
        for (qsizetype i = 0; i < belgianBankRowCount; ++i)
            rows.append(bankAtRow(i));
        return rows;
    }();
    return all;
}

QStringView BelgianBankDirectory::codeIndex()
{
    return QStringView(belgianBankCodeIndex.data(), qsizetype(belgianBankCodeIndex.size()));
}
