#pragma once

#include "core/Decimal.h"
#include "model/Transaction.h"

#include <QList>

#include <optional>

// Income and spending of a period beside those of the period before, with their
// relative changes. The caller picks which transactions form each period.
struct MonthComparison
{
    Decimal income;
    Decimal spending;  // positive
    Decimal previousIncome;
    Decimal previousSpending;  // positive

    MonthComparison() = default;
    MonthComparison(const QList<Transaction> &current, const QList<Transaction> &previous);

    Decimal net() const { return income - spending; }
    Decimal previousNet() const { return previousIncome - previousSpending; }
    std::optional<double> incomeChange() const { return relativeChange(previousIncome, income); }
    std::optional<double> spendingChange() const { return relativeChange(previousSpending, spending); }
    std::optional<double> netChange() const { return relativeChange(previousNet(), net()); }

    // Income: above zero, not a transfer, savings or goal movement. Spending (positive):
    // below zero, none of those, no income category; uncategorised lines count for both.
    static Decimal incomeTotal(const QList<Transaction> &transactions);
    static Decimal spendingTotal(const QList<Transaction> &transactions);
    // (current - baseline) / |baseline| as a fraction; none for a zero baseline.
    static std::optional<double> relativeChange(const Decimal &baseline, const Decimal &current);

    bool operator==(const MonthComparison &) const = default;
};
