#pragma once

#include "model/BelgianBank.h"

#include <QList>
#include <QStringView>

#include <optional>

// The Belgian banks by three-digit bank code (characters 5 to 7 of a Belgian IBAN),
// compiled in from the National Bank of Belgium's list.
class BelgianBankDirectory
{
public:
    BelgianBankDirectory() = delete;

    // Date of the list the table follows (day/month/year).
    static constexpr QStringView dataDate = u"29/07/2026";

    // The bank of a three-character code such as "096", or none.
    static std::optional<BelgianBank> bankForCode(QStringView code);
    // The bank of a Belgian IBAN as typed (check digits not verified), or none.
    static std::optional<BelgianBank> bankFromIBAN(QStringView iban);

    // Every row in table order; a row's position is the number the code index holds.
    static const QList<BelgianBank> &banks();
    // The code index: two base-36 digits per code 000-999, ".." for a code without a bank.
    static QStringView codeIndex();
};
