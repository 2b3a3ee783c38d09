/*
 * Turns a list of transactions into a daily and a weekly run of periods kept within budget. The
 * overloads lead to the one that takes a calendar; it finds the earliest transaction and passes
 * that date to both helpers. Each helper lays out consecutive periods from there to the reference
 * date, sums the spending per period and marks which ones held, and a shared counter turns the
 * marks into a streak. A helper without a usable budget or range returns nothing, and its streak
 * is then absent from the result.
 */
#include "analysis/SpendingStreakService.h"

#include "analysis/SpendingAlertSettings.h"
#include "core/CalendarDates.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kHistoryDays = 7;
// 433 x 10^-2, that is 4.33, held as a decimal: a monthly limit of 433 allows 100 a week.
const Decimal kWeeksPerMonth = Decimal::fromParts(433, -2);

// Consecutive periods from `first` (a day), each `stepDays` long: their start instants
// and, as the last entry, the start of the period after the last one.
std::vector<qint64> periodStarts(const QDate &first, qint64 periods, int stepDays, const QTimeZone &calendar)
{
    // Each start is worked out from its calendar date, not by adding a fixed number of
    // milliseconds, so a day of 23 or 25 hours at a clock change keeps its true bounds. Two weeks
    // from the 1st give the 1st, the 8th and the closing 15th.
    std::vector<qint64> starts;
    starts.reserve(size_t(periods + 1));
    for (qint64 i = 0; i <= periods; ++i)
        starts.push_back(CalendarDates::startOfDay(first.addDays(i * stepDays), calendar).toMSecsSinceEpoch());
    return starts;
}

// The period an instant falls in, or -1 outside them.
qsizetype periodOf(const std::vector<qint64> &starts, const QDateTime &date)
{
    // The search finds the first start later than the instant, so the period is the one before it,
    // and an instant equal to a start belongs to the period it opens. With starts 0, 10, 20,
    // instant 10 falls in period 1.
    const qint64 when = date.toMSecsSinceEpoch();
    const auto after = std::upper_bound(starts.cbegin(), starts.cend(), when);
    // The first test catches instants before the first period, the second those at or after the
    // closing entry, such as 20 in starts 0, 10, 20.
    if (after == starts.cbegin() || after == starts.cend())
        return -1;
    return qsizetype(after - starts.cbegin()) - 1;
}

// A failing period resets the run, so what remains after the loop is the run that ends with the
// last period. Marks yes, no, yes, yes give a current and best streak of 2, active; if the last
// mark is no, the current streak is 0 and inactive.
SpendingStreak streakOf(const std::vector<bool> &qualifies, StreakType type, const char *icon)
{
    int run = 0;
    int best = 0;
    for (const bool ok : qualifies) {
        run = ok ? run + 1 : 0;
        best = std::max(best, run);
    }
    const bool last = !qualifies.empty() && qualifies.back();
    return SpendingStreak{QUuid::createUuid(), type, run, std::max(best, run), last, QString::fromLatin1(icon)};
}

// Counts spending in every category and without one against a single daily budget. The reference
// month's length sets that budget for the whole history: limits adding up to 3100 in a month of 31
// days allow 100 a day, also for days in a shorter month.
std::optional<SpendingStreak> dailyStreak(const QList<Transaction> &transactions, const AlertSettingsSnapshot &settings,
                                          const QDateTime &earliest, const QDateTime &referenceDate,
                                          const QTimeZone &calendar)
{
    Decimal total;
    for (const Decimal &limit : settings.limits)
        total += limit;
    if (total.signum() <= 0)
        return std::nullopt;
    const int monthDays = CalendarDates::daysInMonth(CalendarDates::startOfMonth(referenceDate, calendar), calendar);
    if (monthDays <= 0)
        return std::nullopt;
    const Decimal budget = total / Decimal(monthDays);

    const QDate first = CalendarDates::localDate(earliest, calendar);
    const QDate last = CalendarDates::localDate(referenceDate, calendar);
    // Both end days count: the 1st to the 10th are 10 days. A first day after the reference day
    // leaves nothing to judge.
    const qint64 days = first.daysTo(last) + 1;
    if (days <= 0)
        return std::nullopt;
    const std::vector<qint64> starts = periodStarts(first, days, 1, calendar);
    std::vector<Decimal> spent(static_cast<size_t>(days));
    for (const Transaction &t : transactions) {
        if (!t.countsAsSpending())
            continue;
        // Days are told apart in the given calendar; spending dated after the reference day gets
        // -1 and is left out.
        const qsizetype day = periodOf(starts, t.date());
        if (day >= 0)
            spent[size_t(day)] += t.amount().abs();
    }
    std::vector<bool> qualifies(static_cast<size_t>(days));
    // Spending exactly the budget still qualifies, and so does a day without spending.
    for (size_t i = 0; i < qualifies.size(); ++i)
        qualifies[i] = spent[i] <= budget;
    return streakOf(qualifies, StreakType::daily, "flame.fill");
}

// Judges each category on its own: one over its weekly limit breaks the week, however little was
// spent in the others.
std::optional<SpendingStreak> weeklyStreak(const QList<Transaction> &transactions,
                                           const AlertSettingsSnapshot &settings, const QDateTime &earliest,
                                           const QDateTime &referenceDate, const QTimeZone &calendar)
{
    if (settings.limits.isEmpty())
        return std::nullopt;
    // Budgeted categories get a slot; the weekly sums are kept only for them.
    std::vector<qsizetype> slotOf(allCases<TransactionCategory>().size(), -1);
    std::vector<Decimal> weeklyLimits;
    for (auto it = settings.limits.cbegin(); it != settings.limits.cend(); ++it) {
        // The slot number is the position the limit is about to take in weeklyLimits, so the two
        // must be filled together. The category's enum value serves as index, which needs values
        // from 0 up to the number of cases less one.
        slotOf[size_t(it.key())] = qsizetype(weeklyLimits.size());
        weeklyLimits.push_back(it.value() / kWeeksPerMonth);
    }

    const QDate firstMonday = CalendarDates::localDate(CalendarDates::startOfWeek(earliest, calendar), calendar);
    const QDate lastMonday = CalendarDates::localDate(CalendarDates::startOfWeek(referenceDate, calendar), calendar);
    // Both dates are week starts, so the difference is a multiple of 7: the 3rd to the 17th gives
    // 14 / 7 + 1 = 3 weeks, the reference week included.
    const qint64 weeks = firstMonday.daysTo(lastMonday) / 7 + 1;
    if (weeks <= 0)
        return std::nullopt;
    const std::vector<qint64> starts = periodStarts(firstMonday, weeks, 7, calendar);
    const size_t slots = weeklyLimits.size();
    // One flat array, week after week, with a sum per slot: with 3 slots, week 2 and slot 1 sit at
    // index 7.
    std::vector<Decimal> sums(static_cast<size_t>(weeks) * slots);
    for (const Transaction &t : transactions) {
        // Uncategorised spending counts against no weekly limit.
        if (!t.category() || !t.countsAsSpending())
            continue;
        const qsizetype slot = slotOf[size_t(*t.category())];
        if (slot < 0)
            continue;
        const qsizetype week = periodOf(starts, t.date());
        if (week >= 0)
            sums[size_t(week) * slots + size_t(slot)] += t.amount().abs();
    }
    std::vector<bool> qualifies(static_cast<size_t>(weeks));
    for (size_t w = 0; w < qualifies.size(); ++w) {
        bool ok = true;
        // Stops at the first category over its limit; a sum equal to the limit is still within it.
        for (size_t s = 0; s < slots && ok; ++s)
            ok = !(weeklyLimits[s] < sums[w * slots + s]);
        qualifies[w] = ok;
    }
    return streakOf(qualifies, StreakType::weekly, "calendar.badge.checkmark");
}

} // namespace

SpendingStreakResult SpendingStreakService::streaks(const QList<Transaction> &transactions,
                                                    const AlertSettingsSnapshot &settings,
                                                    const QDateTime &referenceDate)
{
    return streaks(transactions, settings, referenceDate, CalendarDates::current());
}

SpendingStreakResult SpendingStreakService::streaks(const QList<Transaction> &transactions,
                                                    const AlertSettingsSnapshot &settings,
                                                    const QDateTime &referenceDate, const QTimeZone &calendar)
{
    if (transactions.isEmpty())
        return {};
    // The list need not be sorted, hence the full scan. Transactions that are no spending count
    // here too, so an income can open the history.
    QDateTime earliest = transactions.first().date();
    for (const Transaction &t : transactions) {
        if (t.date() < earliest)
            earliest = t.date();
    }
    if (CalendarDates::elapsedDays(earliest, referenceDate, calendar) < kHistoryDays)
        return {};
    SpendingStreakResult result;
    // Set before the helpers run: the flag speaks of the history alone and stays true when the
    // limits allow no streak.
    result.hasEnoughData = true;
    if (std::optional<SpendingStreak> daily = dailyStreak(transactions, settings, earliest, referenceDate, calendar))
        result.streaks.append(*daily);
    if (std::optional<SpendingStreak> weekly = weeklyStreak(transactions, settings, earliest, referenceDate, calendar))
        result.streaks.append(*weekly);
    return result;
}

SpendingStreakResult SpendingStreakService::streaks(const QList<Transaction> &transactions,
                                                    const SpendingAlertSettings &alertSettings,
                                                    const QDateTime &referenceDate)
{
    return streaks(transactions, alertSettings.snapshot(), referenceDate);
}
