#pragma once

#include "core/Decimal.h"
#include "core/Enum.h"
#include "model/TransactionCategory.h"
#include "model/TransactionSubcategory.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

// The kind of a bank account. An absent or unreadable stored text reads as `notSet`.
enum class AccountType {
    notSet,
    current,
    savings,
    pensionSavings,
    investment,
    creditCard,
    business,
};

QString rawValue(AccountType type);
template<> std::optional<AccountType> fromRawValue<AccountType>(QStringView raw);
template<> const QList<AccountType> &allCases<AccountType>();

// Localisation key of the display name ("account_type_not_set", ...).
QString localizationKey(AccountType type);
QString displayName(AccountType type);
QString iconName(AccountType type);

// The category a transaction carries by the nature of the account it is on.
struct ImpliedCategory
{
    TransactionCategory category;
    std::optional<TransactionSubcategory> subcategory;

    bool operator==(const ImpliedCategory &) const = default;
};

// `amount` is signed as seen from the account: below zero leaves it, zero or above arrives.
std::optional<ImpliedCategory> impliedCategory(AccountType type, const Decimal &amount);
// Whether the type implies a category for at least one sign.
bool impliesCategory(AccountType type);
// One leg of a transfer between two of the user's own accounts: this account's implied
// category, else the counterpart's for the same money seen from its side, else `transfers`.
ImpliedCategory impliedTransferCategory(AccountType type, const Decimal &amount, AccountType counterpartType);

size_t qHash(AccountType type, size_t seed = 0) noexcept;
