/*
 * Turns one entity's data into a baseline and works out what a set of adjustments does to it.
 * baseline() reduces the transactions to monthly averages and joins them with the settings, net
 * worth and fund it is given. simulate() reads only that baseline and the adjustments, so it can
 * run again for each change without touching the transactions. Sums of money stay in Decimal;
 * compound growth runs in double and is turned back at the end.
 */
#include "planning/WhatIfSimulator.h"

#include "core/CheckedMath.h"
#include "planning/FIRECalculatorService.h"
#include "planning/MonthWindow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// Whole number at or above the double; none when it is not finite or does not fit an int.
std::optional<int> roundedUp(double value)
{
    // The ceiling comes back as a qint64, so the int range is checked before the cast, which could
    // otherwise change the value. 2.1 gives 3.
    const std::optional<qint64> whole = checkedCeilToInt(value);
    if (!whole || *whole > std::numeric_limits<int>::max() || *whole < std::numeric_limits<int>::min())
        return std::nullopt;
    return int(*whole);
}

// No age when the projection finds no number of years for this contribution; the caller then
// leaves that age unset.
std::optional<int> ageAt(const FIREProjection &projection, const Decimal &contribution, double raise)
{
    const std::optional<double> years = projection.yearsToFIRE(contribution, raise);
    if (!years)
        return std::nullopt;
    return FIREProjection::ageAfter(projection.currentAge, *years);
}

Decimal decimalOrZero(double value)
{
    // A double that gives no Decimal counts as 0, so one unusable figure adds nothing and the rest
    // of the sum still stands.
    return Decimal::fromDouble(value).value_or(Decimal(0));
}

}  // namespace

bool WhatIfSimulator::Adjustments::isEmpty() const
{
    // Entries are tested by value, so a category listed with a cut of 0 still counts as no
    // adjustment.
    for (double cut : categoryCuts) {
        if (!(cut == 0))
            return false;
    }
    return cancelledSubscriptionKeys.isEmpty() && extraMonthlyDeposit.isZero();
}

WhatIfSimulator::Baseline WhatIfSimulator::baseline(const QList<Transaction> &transactions,
                                                    const QList<SubscriptionLine> &subscriptions,
                                                    const Decimal &netWorth,
                                                    const std::optional<EmergencyFund> &emergencyFund,
                                                    const FIRESettingsSnapshot &settings,
                                                    const QDateTime &referenceDate, const QTimeZone &calendar)
{
    // Per-category totals over the three months, in the same pass as the averages; a
    // month counts when it held a categorised counted expense.
    constexpr int months = FIRECalculatorService::windowMonths;
    // Both vectors are indexed by the category's enum value and read back by position in this
    // list, so the list must follow the enum's values from 0 without gaps.
    const QList<TransactionCategory> &categories = allCases<TransactionCategory>();
    std::vector<Decimal> totals(categories.size());
    std::vector<bool> seen(categories.size(), false);
    std::array<bool, months> hasData{};
    // The callback's month number indexes hasData, so it must stay within 0 to windowMonths - 1.
    const auto [expenses, income] =
        FIRECalculatorService::averages(transactions, referenceDate, calendar, [&](const Transaction &t, int month) {
            if (!t.category() || !t.countsAsSpending())
                return;
            const size_t c = size_t(*t.category());
            totals[c] += t.amount().abs();
            seen[c] = true;
            hasData[size_t(month)] = true;
        });
    // One divisor serves all categories: the months with any data, not the months in which that
    // category appears. With two such months, a category totalling 300 averages 150 even if it was
    // all spent in one. The minimum of 1 avoids dividing by zero when there is no data.
    const int divisor = std::max<int>(1, int(std::count(hasData.begin(), hasData.end(), true)));

    Baseline b;
    for (qsizetype c = 0; c < categories.size(); ++c) {
        if (seen[size_t(c)])
            b.monthlySpending.append(CategoryAmount{categories[c], totals[size_t(c)] / Decimal(divisor)});
    }
    // Ties keep the categories' declaration order.
    std::stable_sort(b.monthlySpending.begin(), b.monthlySpending.end(),
                     [](const CategoryAmount &a, const CategoryAmount &z) { return a.amount > z.amount; });

    const Decimal savings = (income - expenses) * Decimal(12);
    b.monthlyIncome = income;
    b.subscriptions = subscriptions;
    b.netWorth = netWorth;
    b.withdrawalRate = settings.withdrawalRate;
    b.realReturn = settings.realReturn;
    b.currentAge = settings.currentAge;
    b.targetRetirementAge = settings.targetRetirementAge;
    // The override replaces only the expenses; the savings still come from the averaged income and
    // expenses.
    b.annualExpenses = settings.annualExpensesOverride ? *settings.annualExpensesOverride : expenses * Decimal(12);
    // Spending above income counts as no savings, not as a negative contribution.
    b.annualSavings = savings > Decimal(0) ? savings : Decimal(0);
    // Stays unset without a plan, which makes effectiveAnnualContribution() fall back to the
    // savings.
    if (settings.plannedMonthlyContribution)
        b.plannedAnnualContribution = *settings.plannedMonthlyContribution * Decimal(12);
    b.contributionRaise = settings.contributionAnnualRaise;
    if (emergencyFund) {
        b.emergencyFundCurrent = emergencyFund->current;
        b.emergencyFundTarget = emergencyFund->target;
    }
    return b;
}

WhatIfSimulator::Outcome WhatIfSimulator::simulate(const Baseline &baseline, const Adjustments &adjustments,
                                                   int horizonYears)
{
    Decimal freedByCuts;
    for (const CategoryAmount &line : baseline.monthlySpending) {
        // A cut of 0.25 on an average of 200 frees 50. A cut in a category the baseline does not
        // list frees nothing, because the loop walks the baseline.
        const double cut = adjustments.categoryCuts.value(line.category, 0.0);
        freedByCuts += line.amount * decimalOrZero(cut);
    }
    Decimal freedByCancellations;
    for (const SubscriptionLine &line : baseline.subscriptions) {
        if (adjustments.cancelledSubscriptionKeys.contains(line.key))
            freedByCancellations += line.monthlyCost;
    }

    Outcome o;
    o.monthlyFreed = freedByCuts + freedByCancellations;
    o.monthlyRedirected = o.monthlyFreed + adjustments.extraMonthlyDeposit;
    const Decimal c0 = baseline.effectiveAnnualContribution();
    // Freed and extra money are monthly, contributions yearly: 6000 with 100 freed and 50 extra
    // becomes 6000 + 1200 + 600 = 7800.
    const Decimal c1 = (c0 + o.monthlyFreed * Decimal(12)) + adjustments.extraMonthlyDeposit * Decimal(12);

    o.fireBefore.annualExpenses = baseline.annualExpenses;
    o.fireBefore.withdrawalRate = baseline.withdrawalRate;
    o.fireBefore.currentNetWorth = baseline.netWorth;
    o.fireBefore.realReturn = baseline.realReturn;
    o.fireBefore.annualSavings = c0;
    o.fireBefore.currentAge = baseline.currentAge;
    o.fireBefore.targetRetirementAge = baseline.targetRetirementAge;

    // Freed money counts twice: it lowers the expenses to be covered and raises the contribution.
    // The extra deposit only raises the contribution. Expenses stop at 0 when the cuts exceed
    // them.
    const Decimal expensesAfter = baseline.annualExpenses - o.monthlyFreed * Decimal(12);
    o.fireAfter = o.fireBefore;
    o.fireAfter.annualExpenses = expensesAfter > Decimal(0) ? expensesAfter : Decimal(0);
    o.fireAfter.annualSavings = c1;

    o.fireAgeBefore = ageAt(o.fireBefore, c0, baseline.contributionRaise);
    o.fireAgeAfter = ageAt(o.fireAfter, c1, baseline.contributionRaise);

    // Only an unfilled fund with money going into it gets a figure, which also keeps the divisor
    // above 0. A gap of 2000 at 150 a month is 13.3, so 14 months.
    if (baseline.emergencyFundCurrent && baseline.emergencyFundTarget
        && *baseline.emergencyFundCurrent < *baseline.emergencyFundTarget && o.monthlyRedirected > Decimal(0)) {
        const Decimal months = (*baseline.emergencyFundTarget - *baseline.emergencyFundCurrent) / o.monthlyRedirected;
        o.emergencyFundMonths = roundedUp(months.toDouble());
    }

    o.horizonYears = horizonYears;
    const double y = horizonYears;
    const double r = baseline.realReturn;
    const double growth = std::pow(1 + r, y);
    // What 1 deposited at the end of each year grows to. At r = 0.05 over 5 years, growth is about
    // 1.276 and this about 5.53. At r = 0 the formula would divide by zero, and the plain number
    // of years is its limit.
    const double annuity = r != 0 ? (growth - 1) / r : y;
    const double worth = baseline.netWorth.toDouble();
    o.netWorthAtHorizonBefore = decimalOrZero(worth * growth + c0.toDouble() * annuity);
    o.netWorthAtHorizonAfter = decimalOrZero(worth * growth + c1.toDouble() * annuity);
    return o;
}
