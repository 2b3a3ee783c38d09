#include "planning/FIRECalculatorService.h"

#include "planning/MonthWindow.h"

#include <array>

namespace {

// Sums `amountOf` over the transactions that `counts` admits, month by month for the
// months 1..3 before the reference month, and divides by the months that had any.
template<typename Counts, typename AmountOf>
Decimal monthlyAverage(const QList<Transaction> &transactions, const QDateTime &referenceDate,
                       const QTimeZone &calendar, Counts counts, AmountOf amountOf)
{
    std::array<std::optional<MonthWindow>, FIRECalculatorService::windowMonths> months;
    for (int k = 1; k <= FIRECalculatorService::windowMonths; ++k)
        months[k - 1] = MonthWindow::monthsBefore(referenceDate, k, calendar);

    std::array<Decimal, FIRECalculatorService::windowMonths> totals;
    std::array<bool, FIRECalculatorService::windowMonths> hasData{};
    for (const Transaction &t : transactions) {
        if (!counts(t))
            continue;
        for (size_t i = 0; i < months.size(); ++i) {
            if (months[i] && months[i]->contains(t.date())) {
                totals[i] += amountOf(t);
                hasData[i] = true;
                break;
            }
        }
    }

    Decimal total;
    int counted = 0;
    for (size_t i = 0; i < months.size(); ++i) {
        if (hasData[i]) {
            total += totals[i];
            ++counted;
        }
    }
    if (counted == 0)
        return Decimal(0);
    return total / Decimal(counted);
}

}  // namespace

Decimal FIRECalculatorService::averageMonthlyExpenses(const QList<Transaction> &transactions,
                                                      const QDateTime &referenceDate, const QTimeZone &calendar)
{
    return monthlyAverage(
        transactions, referenceDate, calendar, [](const Transaction &t) { return t.countsAsSpending(); },
        [](const Transaction &t) { return t.amount().abs(); });
}

Decimal FIRECalculatorService::averageMonthlyIncome(const QList<Transaction> &transactions,
                                                    const QDateTime &referenceDate, const QTimeZone &calendar)
{
    return monthlyAverage(
        transactions, referenceDate, calendar, [](const Transaction &t) { return t.countsAsIncome(); },
        [](const Transaction &t) { return t.amount(); });
}

FIREProjection FIRECalculatorService::projection(const QList<Transaction> &transactions, const Decimal &netWorth,
                                                 double withdrawalRate, double realReturn, int currentAge,
                                                 int targetRetirementAge,
                                                 const std::optional<Decimal> &annualExpensesOverride,
                                                 const QDateTime &referenceDate, const QTimeZone &calendar)
{
    const Decimal expenses = averageMonthlyExpenses(transactions, referenceDate, calendar);
    const Decimal income = averageMonthlyIncome(transactions, referenceDate, calendar);
    const Decimal savings = (income - expenses) * Decimal(12);

    FIREProjection p;
    p.annualExpenses = annualExpensesOverride ? *annualExpensesOverride : expenses * Decimal(12);
    p.withdrawalRate = withdrawalRate;
    p.currentNetWorth = netWorth;
    p.realReturn = realReturn;
    p.annualSavings = savings > Decimal(0) ? savings : Decimal(0);
    p.currentAge = currentAge;
    p.targetRetirementAge = targetRetirementAge;
    return p;
}
