/*
 * Sums two transaction lists into stored totals, from which nets and relative changes are derived
 * on demand.
 */
#include "analysis/MonthComparison.h"

MonthComparison::MonthComparison(const QList<Transaction> &current, const QList<Transaction> &previous)
    : income(incomeTotal(current))
    , spending(spendingTotal(current))
    , previousIncome(incomeTotal(previous))
    , previousSpending(spendingTotal(previous))
{
}

Decimal MonthComparison::incomeTotal(const QList<Transaction> &transactions)
{
    return totalIncome(transactions);
}

Decimal MonthComparison::spendingTotal(const QList<Transaction> &transactions)
{
    return totalSpending(transactions);
}

std::optional<double> MonthComparison::relativeChange(const Decimal &baseline, const Decimal &current)
{
    if (baseline.isZero())
        return std::nullopt;
    // Dividing by the magnitude keeps a rise positive below zero too: from -100 to -50 gives 50 /
    // 100 = 0.5.
    return ((current - baseline) / baseline.abs()).toDouble();
}
