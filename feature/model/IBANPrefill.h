#pragma once

#include "model/BankSource.h"

#include <QString>
#include <QStringView>

#include <optional>

// What a valid Belgian IBAN proposes for a new account: the bank's name (only when the
// user has not typed one) and its bank source (only when the current one is unknown).
struct IBANPrefill
{
    std::optional<QString> name;
    std::optional<BankSource> bankSource;

    IBANPrefill() = default;
    IBANPrefill(std::optional<QString> name, std::optional<BankSource> bankSource)
        : name(std::move(name)), bankSource(bankSource)
    {
    }
    IBANPrefill(QStringView iban, const QString &currentName, BankSource currentBankSource);

    bool operator==(const IBANPrefill &) const = default;
};
