#include "model/InterEntityTransferType.h"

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
constexpr int kCount = int(sizeof(kTypes) / sizeof(kTypes[0]));

const TypeInfo &info(InterEntityTransferType type)
{
    return kTypes[static_cast<int>(type)];
}
} // namespace

QString rawValue(InterEntityTransferType type)
{
    return QString::fromUtf16(info(type).raw);
}

template<>
std::optional<InterEntityTransferType> fromRawValue<InterEntityTransferType>(QStringView raw)
{
    for (int i = 0; i < kCount; ++i) {
        if (raw == QStringView(kTypes[i].raw))
            return static_cast<InterEntityTransferType>(i);
    }
    return std::nullopt;
}

template<>
const QList<InterEntityTransferType> &allCases<InterEntityTransferType>()
{
    static const QList<InterEntityTransferType> cases = [] {
        QList<InterEntityTransferType> list;
        for (int i = 0; i < kCount; ++i)
            list.append(static_cast<InterEntityTransferType>(i));
        return list;
    }();
    return cases;
}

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
