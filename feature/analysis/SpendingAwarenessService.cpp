/*
 * Compares this week's spending in each category with its average over the previous four Monday
 * weeks and keeps the largest jumps as nudges. One pass over the transactions fills a total for
 * the current week, a total for the earlier weeks and a flag for each earlier week with spending.
 * The flags then decide whether there is enough history and supply the divisor for the averages.
 * The thresholds and the cut to the largest few come last.
 */
#include "analysis/SpendingAwarenessService.h"

#include "analysis/CategoryTotals.h"
#include "core/CalendarDates.h"

#include <algorithm>
#include <array>

const Decimal &SpendingAwarenessService::minimumExcess()
{
    static const Decimal excess(15);
    return excess;
}

// The year comes from weekNumber, not from the date itself, because they differ around New Year:
// 30 December 2024 lies in week 1 of 2025 and gives "2025-W01".
QString SpendingAwarenessService::weekKey(const QDate &day)
{
    int year = 0;
    const int week = day.weekNumber(&year);
    return QString::asprintf("%d-W%02d", year, week);
}

WeeklyAwarenessResult SpendingAwarenessService::weeklyNudges(const QList<Transaction> &transactions,
                                                             const QDateTime &referenceDate)
{
    return weeklyNudges(transactions, referenceDate, CalendarDates::current());
}

WeeklyAwarenessResult SpendingAwarenessService::weeklyNudges(const QList<Transaction> &transactions,
                                                             const QDateTime &referenceDate, const QTimeZone &calendar)
{
    WeeklyAwarenessResult result;
    const QDate monday = CalendarDates::localDate(CalendarDates::startOfWeek(referenceDate, calendar), calendar);
    result.weekKey = weekKey(CalendarDates::localDate(referenceDate, calendar));
    const QDateTime weekStart = CalendarDates::startOfDay(monday, calendar);

    // starts[k]: the start of the week k weeks back; its last instant is a second before
    // the next week's start.
    std::array<QDateTime, previousWeeks + 1> starts;
    std::array<QDateTime, previousWeeks + 1> lastInstants;
    // Each start is formed from a calendar day rather than by subtracting 168 hours, so a clock
    // change within the weeks does not shift the boundaries.
    for (int k = 0; k <= previousWeeks; ++k)
        starts[size_t(k)] = CalendarDates::startOfDay(monday.addDays(-7 * k), calendar);
    for (int k = 1; k <= previousWeeks; ++k)
        lastInstants[size_t(k)] = starts[size_t(k - 1)].addSecs(-1);

    CategoryTotals current{};
    std::array<bool, kCategoryCount> spentNow{};
    CategoryTotals previous{};
    std::array<bool, kCategoryCount> spentBefore{};
    std::array<bool, previousWeeks + 1> weekHasSpending{};
    for (const Transaction &t : transactions) {
        if (!t.category() || !t.countsAsSpending())
            continue;
        const QDateTime &date = t.date();
        if (date < starts[previousWeeks] || date > referenceDate)
            continue;
        const size_t c = categoryIndex(*t.category());
        if (date >= weekStart) {
            current[c] += t.amount().abs();
            spentNow[c] = true;
            continue;
        }
        for (int k = 1; k <= previousWeeks; ++k) {
            if (date >= starts[size_t(k)] && date <= lastInstants[size_t(k)]) {
                previous[c] += t.amount().abs();
                spentBefore[c] = true;
                weekHasSpending[size_t(k)] = true;
                break;
            }
        }
    }
    const int weeksWithHistory = int(std::count(weekHasSpending.cbegin(), weekHasSpending.cend(), true));
    // The result still carries its week key here, but no nudges.
    if (weeksWithHistory < minimumWeeksOfHistory)
        return result;
    result.hasEnoughHistory = true;

    QList<std::pair<Decimal, WeeklySpendingNudge>> candidates;
    const QList<TransactionCategory> &categories = allCases<TransactionCategory>();
    for (size_t c = 0; c < kCategoryCount; ++c) {
        if (!spentNow[c] || !spentBefore[c])
            continue;
        // The divisor is the number of weeks with spending in any category, not in this one: 60
        // spent in a single week, with three weeks of history, averages 20.
        const Decimal average = previous[c] / Decimal(weeksWithHistory);
        if (average.signum() <= 0)
            continue;
        const double multiplier = (current[c] / average).toDouble();
        const Decimal excess = current[c] - average;
        // Both tests must pass. Against an average of 20, spending 45 gives 2.25 times and an
        // excess of 25, so it qualifies; 20 against an average of 10 doubles but exceeds by just
        // 10, so it does not.
        if (multiplier >= multiplierThreshold && excess >= minimumExcess())
            candidates.append({excess, WeeklySpendingNudge{QUuid::createUuid(), categories.at(qsizetype(c)), current[c],
                                                           average, multiplier, weekStart}});
    }
    // Largest excess in money first, not largest multiplier; ties keep the category order.
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (qsizetype i = 0; i < candidates.size() && i < maxNudges; ++i)
        result.nudges.append(candidates.at(i).second);
    return result;
}
