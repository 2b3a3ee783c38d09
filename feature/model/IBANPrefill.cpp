/*
 * Starts with both proposals empty and fills each one separately, only after the IBAN passes full
 * validation and its bank is found in the Belgian directory.
 */
#include "model/IBANPrefill.h"

#include "core/Trim.h"
#include "model/BankSourceFromBank.h"
#include "model/BelgianBankDirectory.h"
#include "model/IBANValidator.h"

IBANPrefill::IBANPrefill(QStringView iban, const QString &currentName, BankSource currentBankSource)
{
    if (!IBANValidator::isValid(iban))
        return;
    const auto bank = BelgianBankDirectory::bankFromIBAN(iban);
    if (!bank)
        return;
    if (trimmedPlatform(currentName).isEmpty())
        name = bank->localizedName();
    if (currentBankSource == BankSource::unknown)
        bankSource = bankSourceFromBank(*bank);
}
