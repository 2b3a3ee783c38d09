#pragma once

#include "core/Decimal.h"

#include <QLocale>
#include <QString>

// The one money text of the program, in the Belgian Dutch form whatever the language of
// the texts: "€ 1.234,50", "€ -250,00" (a no-break space after the sign), two decimals
// rounded half to even; an amount in another currency takes that currency's sign or
// code in the same form ("US$ 25,00"). Any thread.
class MoneyText
{
public:
    struct EurosAndCents
    {
        QString euros; // whole euros of the magnitude, grouped: "1.234"
        QString cents; // two digits, truncated: "34" for 12.345
        bool operator==(const EurosAndCents &) const = default;
    };

    // "€ 0,00" when ICU gives no text.
    static QString euroFormatted(const Decimal &amount);
    // In the currency of `currencyCode` (trimmed, any case; empty is the euro). A code
    // ICU does not know stands after the amount: "12,50 XYZ".
    static QString formatted(const Decimal &amount, QStringView currencyCode);
    // The sign is left to the caller.
    static EurosAndCents euroWithCents(const Decimal &amount);
    // An amount in a text that names no currency (a statement's totals in a warning):
    // the separators of the euro texts, at least two decimals and every one it has, no
    // currency sign: "-2.691,315", "5,00".
    static QString plainAmount(const Decimal &amount);
    // The locale of that format (Belgian Dutch): the separators of an amount offered for
    // editing, of a money field's placeholder and of a money chart's axis, so that they
    // read as the euro texts beside them.
    static const QLocale &locale();

    MoneyText() = delete;
};
