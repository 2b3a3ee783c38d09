/*
 * Holds the fixed texts of each account type and the rule that derives a transaction's category
 * from the type. The texts come from one table indexed by the enum value. The category functions
 * all go through impliedBySign(), which needs only the type and whether the amount is below zero,
 * so the same rule serves both sides of a transfer.
 */
#include "model/AccountType.h"

#include "core/RawValueIndex.h"
#include "localization/L10n.h"

namespace {

struct AccountTypeRow
{
    QStringView rawValue;
    QStringView key;
    QStringView iconName;
};

// Declaration order.
constexpr AccountTypeRow kRows[] = {
    {u"notSet", u"account_type_not_set", u"questionmark.circle"},
    {u"current", u"account_type_current", u"creditcard"},
    {u"savings", u"account_type_savings", u"banknote"},
    {u"pensionSavings", u"account_type_pension_savings", u"figure.and.child.holdinghands"},
    {u"investment", u"account_type_investment", u"chart.line.uptrend.xyaxis"},
    {u"creditCard", u"account_type_credit_card", u"creditcard.fill"},
    {u"business", u"account_type_business", u"briefcase"},
};

const AccountTypeRow &row(AccountType type)
{
    // The enum value is the index, so kRows needs one row per type in the order of the enum. A
    // type added or moved in only one of the two would take another row's texts or read past the
    // end.
    return kRows[qsizetype(type)];
}

// The rule by sign alone, so that the counterpart's view (the negated amount) needs no
// arithmetic: "-x below zero" is "x above zero".
std::optional<ImpliedCategory> impliedBySign(AccountType type, bool belowZero)
{
    using C = TransactionCategory;
    using S = TransactionSubcategory;
    switch (type) {
    case AccountType::savings:
        return ImpliedCategory{C::savings, belowZero ? S::savingsWithdrawal : S::savingsAccount};
    case AccountType::pensionSavings:
        return ImpliedCategory{C::savings, belowZero ? S::savingsWithdrawal : S::pensionSavings};
    case AccountType::investment:
        return ImpliedCategory{C::savings, belowZero ? S::savingsWithdrawal : S::investments};
    case AccountType::creditCard:
        // Money arriving on a credit card counts as a transfer, while money leaving it implies
        // nothing and so keeps impliedTransferCategory() looking further.
        if (belowZero)
            return std::nullopt;
        return ImpliedCategory{C::transfers, std::nullopt};
    case AccountType::notSet:
    case AccountType::current:
    case AccountType::business:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

TILLWISE_RAW_VALUES(AccountType, kRows)

QString localizationKey(AccountType type) { return row(type).key.toString(); }
QString displayName(AccountType type) { return L10n::string(row(type).key); }
QString iconName(AccountType type) { return row(type).iconName.toString(); }

std::optional<ImpliedCategory> impliedCategory(AccountType type, const Decimal &amount)
{
    return impliedBySign(type, amount.isNegative());
}

bool impliesCategory(AccountType type)
{
    // Both signs are tried because a credit card implies a category only for zero and above.
    return impliedBySign(type, true).has_value() || impliedBySign(type, false).has_value();
}

ImpliedCategory impliedTransferCategory(AccountType type, const Decimal &amount, AccountType counterpartType)
{
    // This account's own rule wins. For -100 from a current to a savings account it gives nothing;
    // the savings side then sees +100 and yields savings with savingsAccount. For -100 from
    // savings to current, the own rule already yields savingsWithdrawal.
    if (const auto own = impliedBySign(type, amount.isNegative()))
        return *own;
    // The counterpart sees -amount, which is below zero exactly when amount is above zero.
    if (const auto other = impliedBySign(counterpartType, amount.signum() > 0))
        return *other;
    return ImpliedCategory{TransactionCategory::transfers, std::nullopt};
}

size_t qHash(AccountType type, size_t seed) noexcept
{
    // Hashes the raw text, so the result does not depend on the enum's numbering.
    return qHash(row(type).rawValue, seed);
}
