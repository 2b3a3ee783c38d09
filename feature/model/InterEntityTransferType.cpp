/*
 * Maps each transfer type to its stored text, its localisation key and the default category of
 * each side. All of it sits in one table indexed by the enum's numeric value, which every lookup
 * here reads through info() or the raw-value macro.
 */
#include "model/InterEntityTransferType.h"

#include "core/RawValueIndex.h"
#include "localization/L10n.h"

namespace {
using C = TransactionCategory;
using OC = std::optional<TransactionCategory>;

struct TypeInfo {
    const char16_t *raw;
    const char16_t *key;
    OC source;
    OC destination;
};

// Rows must follow the enum's declaration order, because a type's value is its index: donation is
// 7 and finds charity for the payer and side income for the receiver. An empty category means that
// side has no default.
const TypeInfo kTypes[] = {
    {u"salary", u"transfer_type_salary", C::business, C::salary},
    {u"dividend", u"transfer_type_dividend", C::transfers, C::sideIncome},
    {u"expenseReimbursement", u"transfer_type_expense_reimbursement", C::business, C::transfers},
    {u"capitalContribution", u"transfer_type_capital_contribution", C::transfers, C::transfers},
    {u"loanToCompany", u"transfer_type_loan_to_company", C::transfers, C::transfers},
    {u"loanRepayment", u"transfer_type_loan_repayment", C::transfers, C::transfers},
    {u"currentAccount", u"transfer_type_current_account", C::transfers, C::transfers},
    {u"donation", u"transfer_type_donation", C::charity, C::sideIncome},
    {u"subsidy", u"transfer_type_subsidy", std::nullopt, C::sideIncome},
    {u"membershipFee", u"transfer_type_membership_fee", std::nullopt, C::sideIncome},
    {u"refund", u"transfer_type_refund", std::nullopt, C::refunds},
    {u"other", u"transfer_type_other", std::nullopt, std::nullopt},
};

const TypeInfo &info(InterEntityTransferType type)
{
    // No range check, so a new enumerator needs its row here before it is used.
    return kTypes[static_cast<int>(type)];
}
} // namespace

TILLWISE_RAW_VALUES(InterEntityTransferType, kTypes, &TypeInfo::raw)

QString localizationKey(InterEntityTransferType type)
{
    return QString::fromUtf16(info(type).key);
}

QString displayName(InterEntityTransferType type)
{
    return L10n::string(localizationKey(type));
}

std::pair<std::optional<TransactionCategory>, std::optional<TransactionCategory>>
defaultCategories(InterEntityTransferType type)
{
    const TypeInfo &t = info(type);
    return {t.source, t.destination};
}
