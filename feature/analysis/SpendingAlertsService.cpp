/*
 * Sums transactions into category totals per calendar month and turns them into two kinds of
 * alert: a month against an earlier baseline, and a month against budget limits. Both rest on the
 * same row filter and the same month-cutting pass, so they agree on what was spent. The overloads
 * lead inward: live settings become a snapshot, a missing calendar becomes the current one, and
 * the version with an explicit time zone does the work. Nothing is kept between calls.
 */
#include "analysis/SpendingAlertsService.h"

#include "analysis/SpendingAlertSettings.h"
#include "core/CalendarDates.h"

#include <algorithm>

namespace {

using CategoryAmounts = SpendingAlertsService::CategoryAmounts;

// Category spending of the month of each instant, in one pass over the rows: each month
// is cut once, not per line; an absent instant, or one whose month cannot be cut, gives
// an empty month.
QList<CategoryAmounts> spendingOfMonths(const QList<Transaction> &transactions,
                                        const QList<std::optional<QDateTime>> &inMonths, const QTimeZone &calendar)
{
    // Half-open span in milliseconds since the epoch: a row at exactly 1 April 00:00 belongs to
    // April and not to March, so adjacent months never share a row.
    struct Range
    {
        qint64 lower;
        qint64 upper;
    };
    QList<std::optional<Range>> ranges;
    ranges.reserve(inMonths.size());
    for (const std::optional<QDateTime> &inMonth : inMonths) {
        std::optional<Range> range;
        if (inMonth && inMonth->isValid()) {
            const QDateTime from = CalendarDates::startOfMonth(*inMonth, calendar);
            const QDateTime to = CalendarDates::startOfNextMonth(*inMonth, calendar);
            if (from.isValid() && to.isValid())
                range = Range{from.toMSecsSinceEpoch(), to.toMSecsSinceEpoch()};
        }
        // Appended even when empty, so that the indexes of ranges, amounts and inMonths stay
        // aligned.
        ranges.append(range);
    }
    QList<CategoryAmounts> amounts(inMonths.size());
    for (const Transaction &t : transactions) {
        // The filter must come first: it ensures that category() holds a value for the dereference
        // below and that the amount is negative, so abs() turns -12.50 into 12.50 spent.
        if (!SpendingAlertsService::countsTowardCategorySpending(t))
            continue;
        const qint64 when = t.date().toMSecsSinceEpoch();
        // No break after a match: if two instants lie in the same month, each gets the full
        // amount.
        for (qsizetype i = 0; i < ranges.size(); ++i) {
            if (ranges.at(i) && when >= ranges.at(i)->lower && when < ranges.at(i)->upper)
                amounts[i][*t.category()] += t.amount().abs();
        }
    }
    return amounts;
}

CategoryAmounts monthSpending(const QList<Transaction> &transactions, const std::optional<QDateTime> &inMonth,
                              const QTimeZone &calendar)
{
    return spendingOfMonths(transactions, {inMonth}, calendar).constFirst();
}

// Savings needs no test here, because countsTowardCategorySpending() already keeps it out of the
// totals.
bool isExcludedFromAlerts(TransactionCategory category)
{
    return isIncome(category) || category == TransactionCategory::transfers;
}

} // namespace

// The one definition of spending behind comparisons, averages and budgets. Positive rows are
// ignored rather than netted: -50 and +20 in one category give 50 spent. The category is checked
// for presence before it is dereferenced.
bool SpendingAlertsService::countsTowardCategorySpending(const Transaction &t)
{
    if (!t.amount().isNegative() || t.linkedGoalId() || !t.category())
        return false;
    const TransactionCategory category = *t.category();
    return !isIncome(category) && category != TransactionCategory::transfers
        && category != TransactionCategory::savings;
}

CategoryAmounts SpendingAlertsService::categorySpending(const QList<Transaction> &transactions, const QDateTime &date,
                                                        const QTimeZone &calendar)
{
    return monthSpending(transactions, date, calendar);
}

// Result i belongs to dates[i], also for repeated or invalid dates, and the transactions are
// walked once however many dates there are.
QList<CategoryAmounts> SpendingAlertsService::categorySpending(const QList<Transaction> &transactions,
                                                              const QList<QDateTime> &dates, const QTimeZone &calendar)
{
    return spendingOfMonths(transactions, QList<std::optional<QDateTime>>(dates.cbegin(), dates.cend()), calendar);
}

// Averages each category over the months in which it appears, not over `months`. With 3 months
// before 1 April 2025 it looks at March, February and January; a category with 30 in March and 60
// in January gives 90 / 2 = 45. The flag is false when none of these months has counted spending,
// or when `months` is zero or less.
std::pair<CategoryAmounts, bool> SpendingAlertsService::averageSpending(const QList<Transaction> &transactions,
                                                                        int months, const QDateTime &monthStart,
                                                                        const QTimeZone &calendar)
{
    QList<std::optional<QDateTime>> before;
    for (int i = 1; i <= months; ++i)
        before.append(CalendarDates::adding(monthStart, CalendarDates::Component::month, -i, calendar));
    QList<CategoryAmounts> kept;
    for (CategoryAmounts &map : spendingOfMonths(transactions, before, calendar)) {
        if (!map.isEmpty())
            kept.append(std::move(map));
    }
    if (kept.isEmpty())
        return {{}, false};
    // Total and number of months per category. An entry arises only when a map holds the category,
    // so the divisor below is at least 1.
    QHash<TransactionCategory, std::pair<Decimal, int>> sums;
    for (const CategoryAmounts &map : kept) {
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            auto &sum = sums[it.key()];
            sum.first += it.value();
            ++sum.second;
        }
    }
    CategoryAmounts averages;
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        averages.insert(it.key(), it.value().first / Decimal(it.value().second));
    return {averages, true};
}

MonthlySpendingComparison SpendingAlertsService::monthlyComparison(const QList<Transaction> &transactions,
                                                                   const AlertSettingsSnapshot &settings,
                                                                   const QDateTime &referenceDate)
{
    return monthlyComparison(transactions, settings, referenceDate, CalendarDates::current());
}

// Works in a fixed order: the main switch, the check for history, the filters per category, then
// sorting and cutting. With alerts switched off it returns before summing anything.
MonthlySpendingComparison SpendingAlertsService::monthlyComparison(const QList<Transaction> &transactions,
                                                                   const AlertSettingsSnapshot &settings,
                                                                   const QDateTime &referenceDate,
                                                                   const QTimeZone &calendar)
{
    // Moves to the first day, which every month has, before stepping back; from 31 March, one
    // month earlier would be a 31 February.
    const QDateTime month = CalendarDates::startOfMonth(referenceDate, calendar);
    MonthlySpendingComparison result{month, settings.comparisonPeriod, {}, true};
    if (!settings.alertsEnabled)
        return result;

    const CategoryAmounts current = monthSpending(transactions, month, calendar);
    // All three baselines are filled whatever the shared period is, because a category may choose
    // its own.
    QHash<ComparisonPeriod, CategoryAmounts> baselines;
    baselines.insert(ComparisonPeriod::lastMonth,
                     monthSpending(transactions, CalendarDates::adding(month, CalendarDates::Component::month, -1, calendar),
                                   calendar));
    const auto [average, averageHasData] = averageSpending(transactions, 3, month, calendar);
    baselines.insert(ComparisonPeriod::threeMonthAverage, average);
    baselines.insert(ComparisonPeriod::yearOverYear,
                     monthSpending(transactions, CalendarDates::adding(month, CalendarDates::Component::year, -1, calendar),
                                   calendar));
    // Looks at all baselines, not only those in use: spending in any one of them is enough to go
    // on.
    if (baselines.value(ComparisonPeriod::lastMonth).isEmpty() && !averageHasData
        && baselines.value(ComparisonPeriod::yearOverYear).isEmpty()) {
        result.hasEnoughHistory = false;
        return result;
    }

    // Candidates in declaration order, so that equal changes come out the same each run.
    QList<SpendingAlert> alerts;
    for (TransactionCategory category : allCases<TransactionCategory>()) {
        // A category found only in a baseline is still a candidate: 120 last month and nothing now
        // is a decrease of 120.
        bool candidate = current.contains(category);
        for (auto it = baselines.cbegin(); !candidate && it != baselines.cend(); ++it)
            candidate = it.value().contains(category);
        if (!candidate || isExcludedFromAlerts(category))
            continue;
        const CategoryAlertThreshold threshold = settings.threshold(category);
        if (!threshold.enabled)
            continue;
        const ComparisonPeriod period = settings.effectivePeriod(category);
        const Decimal currentAmount = current.value(category);
        const Decimal comparisonAmount = baselines.value(period).value(category);
        // Reached when the spending lies in a baseline this category does not use. Without the
        // skip a threshold of 0 would let it through, since 0 >= 0.
        if (currentAmount.isZero() && comparisonAmount.isZero())
            continue;
        // The id is new on each call, so it cannot be used to match alerts between two runs.
        SpendingAlert alert(QUuid::createUuid(), category, currentAmount, comparisonAmount, period);
        // Rises and falls are measured alike and the bound is inclusive: 70 against 100 passes a
        // threshold of 30.
        if (alert.meetsThreshold(threshold.threshold))
            alerts.append(alert);
    }
    // Largest change first, in either direction. This must precede the cut, which keeps the front:
    // changes of 20, 80 and 50 with maxAlerts 2 leave 80 and 50.
    std::stable_sort(alerts.begin(), alerts.end(), [](const SpendingAlert &x, const SpendingAlert &y) {
        return x.absoluteChangeValue() > y.absoluteChangeValue();
    });
    // A restored backup can hold a negative count: it means no alerts, not a failure.
    const qsizetype keep = std::max(settings.maxAlerts, 0);
    if (alerts.size() > keep)
        alerts.erase(alerts.begin() + keep, alerts.end());
    result.alerts = alerts;
    return result;
}

// Takes the snapshot itself, so it is bound to the thread of the settings object; the snapshot
// overload is not.
MonthlySpendingComparison SpendingAlertsService::monthlyComparison(const QList<Transaction> &transactions,
                                                                   const SpendingAlertSettings &alertSettings,
                                                                   const QDateTime &referenceDate)
{
    return monthlyComparison(transactions, alertSettings.snapshot(), referenceDate);
}

QList<CategoryBudgetAlert> SpendingAlertsService::budgetAlerts(const QList<Transaction> &transactions,
                                                               const QHash<TransactionCategory, Decimal> &limits,
                                                               const QDateTime &referenceDate)
{
    return budgetAlerts(transactions, limits, referenceDate, CalendarDates::current());
}

// Measures the month's spending against each limit above zero and keeps the categories whose
// status needs attention. A category with a limit but no counted spending is measured with the
// map's default amount. Only the limits decide: alertsEnabled, the enabled flag of a category and
// maxAlerts play no part.
QList<CategoryBudgetAlert> SpendingAlertsService::budgetAlerts(const QList<Transaction> &transactions,
                                                               const QHash<TransactionCategory, Decimal> &limits,
                                                               const QDateTime &referenceDate,
                                                               const QTimeZone &calendar)
{
    const CategoryAmounts spending = monthSpending(transactions, referenceDate, calendar);
    QList<CategoryBudgetAlert> alerts;
    for (TransactionCategory category : allCases<TransactionCategory>()) {
        const auto limit = limits.constFind(category);
        if (limit == limits.cend() || limit.value().signum() <= 0)
            continue;
        CategoryBudgetAlert alert(QUuid::createUuid(), category, limit.value(), spending.value(category));
        if (alert.status.needsAttention())
            alerts.append(alert);
    }
    // Exceeded budgets come first as a group, and the share used orders each group. Ties keep
    // declaration order because the sort is stable.
    std::stable_sort(alerts.begin(), alerts.end(), [](const CategoryBudgetAlert &x, const CategoryBudgetAlert &y) {
        const bool xExceeded = x.status.kind() == BudgetStatus::Kind::exceeded;
        const bool yExceeded = y.status.kind() == BudgetStatus::Kind::exceeded;
        if (xExceeded != yExceeded)
            return xExceeded;
        return x.status.percentUsed() > y.status.percentUsed();
    });
    return alerts;
}

QList<CategoryBudgetAlert> SpendingAlertsService::budgetAlerts(const QList<Transaction> &transactions,
                                                               const AlertSettingsSnapshot &settings,
                                                               const QDateTime &referenceDate)
{
    return budgetAlerts(transactions, settings.limits, referenceDate);
}

QList<CategoryBudgetAlert> SpendingAlertsService::budgetAlerts(const QList<Transaction> &transactions,
                                                               const SpendingAlertSettings &alertSettings,
                                                               const QDateTime &referenceDate)
{
    return budgetAlerts(transactions, alertSettings.snapshot().limits, referenceDate);
}

std::optional<BudgetStatus> SpendingAlertsService::budgetStatus(TransactionCategory category,
                                                                const QList<Transaction> &transactions,
                                                                const QHash<TransactionCategory, Decimal> &limits,
                                                                const QDateTime &referenceDate)
{
    return budgetStatus(category, transactions, limits, referenceDate, CalendarDates::current());
}

// Unlike budgetAlerts(), gives a status for any limit above zero, whether or not it needs
// attention. nullopt means that there is no limit to measure against, not that nothing was spent.
std::optional<BudgetStatus> SpendingAlertsService::budgetStatus(TransactionCategory category,
                                                                const QList<Transaction> &transactions,
                                                                const QHash<TransactionCategory, Decimal> &limits,
                                                                const QDateTime &referenceDate,
                                                                const QTimeZone &calendar)
{
    // Tested before the transactions are summed, so a category without a budget costs one lookup.
    const auto limit = limits.constFind(category);
    if (limit == limits.cend() || limit.value().signum() <= 0)
        return std::nullopt;
    const CategoryAmounts spending = monthSpending(transactions, referenceDate, calendar);
    return BudgetStatus::of(limit.value(), spending.value(category));
}

std::optional<BudgetStatus> SpendingAlertsService::budgetStatus(TransactionCategory category,
                                                                const QList<Transaction> &transactions,
                                                                const AlertSettingsSnapshot &settings,
                                                                const QDateTime &referenceDate)
{
    return budgetStatus(category, transactions, settings.limits, referenceDate);
}

// Calls snapshot(), so the thread rule of the settings object applies here too.
std::optional<BudgetStatus> SpendingAlertsService::budgetStatus(TransactionCategory category,
                                                                const QList<Transaction> &transactions,
                                                                const SpendingAlertSettings &alertSettings,
                                                                const QDateTime &referenceDate)
{
    return budgetStatus(category, transactions, alertSettings.snapshot().limits, referenceDate);
}
