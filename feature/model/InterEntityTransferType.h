#pragma once

#include "core/Enum.h"
#include "model/TransactionCategory.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// What a movement between two of the user's own entities is.
enum class InterEntityTransferType {
    salary,
    dividend,
    expenseReimbursement,
    capitalContribution,
    loanToCompany,
    loanRepayment,
    currentAccount,
    donation,
    subsidy,
    membershipFee,
    refund,
    other,
};

QString rawValue(InterEntityTransferType type);
template<> std::optional<InterEntityTransferType> fromRawValue<InterEntityTransferType>(QStringView raw);
template<> const QList<InterEntityTransferType> &allCases<InterEntityTransferType>();

QString localizationKey(InterEntityTransferType type);
QString displayName(InterEntityTransferType type);
// The category each side's transaction gets by default: first the paying side, then the receiving side.
std::pair<std::optional<TransactionCategory>, std::optional<TransactionCategory>>
defaultCategories(InterEntityTransferType type);
