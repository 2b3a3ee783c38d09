/*
 * Sorts transactions into the three calendar months before a reference date, sums counted spending
 * and income month by month, and averages the months that hold any. averages() does the work for
 * the other methods: it builds the windows once, then takes the rows in one pass through monthOf
 * into two separate MonthSums. projection() scales those averages to a year. Nothing is kept
 * between calls.
 */
#include "planning/FIRECalculatorService.h"

#include "planning/MonthWindow.h"

#include <array>

namespace {

using Months = std::array<std::optional<MonthWindow>, FIRECalculatorService::windowMonths>;

// Index 0 is the month just before the reference month: for a date in May the windows are April,
// March and February. An empty window keeps its place, and monthOf passes over it.
Months windowsBefore(const QDateTime &referenceDate, const QTimeZone &calendar)
{
    Months months;
    for (int k = 1; k <= FIRECalculatorService::windowMonths; ++k)
        months[k - 1] = MonthWindow::monthsBefore(referenceDate, k, calendar);
    return months;
}

// The first of the months that holds the row, -1 for none.
int monthOf(const Months &months, const Transaction &t)
{
    const QDateTime &date = t.date();
    if (!date.isValid())
        return -1;
    const qint64 ms = date.toMSecsSinceEpoch();
    for (size_t i = 0; i < months.size(); ++i) {
        if (months[i] && months[i]->contains(ms))
            return int(i);
    }
    return -1;
}

// Month by month sums for the months 1..3 before the reference month; the average divides
// by the months that had any.
struct MonthSums
{
    std::array<Decimal, FIRECalculatorService::windowMonths> totals;
    std::array<bool, FIRECalculatorService::windowMonths> hasData{};

    void add(int month, const Decimal &amount)
    {
        totals[size_t(month)] += amount;
        // Marks the month even when the amount is zero, so it still counts in the divisor.
        hasData[size_t(month)] = true;
    }
    // Two months with 300 and 600 and a third without data average 450, not 300. With no month
    // marked the result is 0 instead of a division by zero.
    Decimal average() const
    {
        Decimal total;
        int counted = 0;
        for (size_t i = 0; i < totals.size(); ++i) {
            if (hasData[i]) {
                total += totals[i];
                ++counted;
            }
        }
        if (counted == 0)
            return Decimal(0);
        return total / Decimal(counted);
    }
};

void addExpense(MonthSums &sums, int month, const Transaction &t)
{
    // Spending is summed as a magnitude whatever the sign of the row, while addIncome keeps the
    // sign, so a negative income row would lower its month's sum.
    if (t.countsAsSpending())
        sums.add(month, t.amount().abs());
}

void addIncome(MonthSums &sums, int month, const Transaction &t)
{
    if (t.countsAsIncome())
        sums.add(month, t.amount());
}

}  // namespace

// One pass serves both averages: a caller asking for one pays for the other's sum only.
Decimal FIRECalculatorService::averageMonthlyExpenses(const QList<Transaction> &transactions,
                                                      const QDateTime &referenceDate, const QTimeZone &calendar)
{
    return averages(transactions, referenceDate, calendar).expenses;
}

Decimal FIRECalculatorService::averageMonthlyIncome(const QList<Transaction> &transactions,
                                                    const QDateTime &referenceDate, const QTimeZone &calendar)
{
    return averages(transactions, referenceDate, calendar).income;
}

FIRECalculatorService::Averages
FIRECalculatorService::averages(const QList<Transaction> &transactions, const QDateTime &referenceDate,
                                const QTimeZone &calendar, const std::function<void(const Transaction &, int)> &visit)
{
    const Months months = windowsBefore(referenceDate, calendar);
    MonthSums expenses;
    MonthSums income;
    for (const Transaction &t : transactions) {
        const int month = monthOf(months, t);
        if (month < 0)
            continue;
        addExpense(expenses, month, t);
        addIncome(income, month, t);
        // Runs for rows counted as neither spending nor income too. The test is needed because
        // calling an empty std::function throws.
        if (visit)
            visit(t, month);
    }
    return {expenses.average(), income.average()};
}

FIREProjection FIRECalculatorService::projection(const QList<Transaction> &transactions, const Decimal &netWorth,
                                                 double withdrawalRate, double realReturn, int currentAge,
                                                 int targetRetirementAge,
                                                 const std::optional<Decimal> &annualExpensesOverride,
                                                 const QDateTime &referenceDate, const QTimeZone &calendar)
{
    const auto [expenses, income] = averages(transactions, referenceDate, calendar);
    // Taken from the averages before any override: income 5000 and spending 3000 a month save
    // 24000 a year, even when the override sets the expenses to 30000.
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
