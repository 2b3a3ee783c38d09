/*
 * Builds the income and spending series for a chart over a date range. bucketComponent suggests a
 * unit from the length of the range, bucketStart aligns a date to that unit, and buckets lays out
 * consecutive intervals and sorts the transactions into them. Intervals without transactions stay
 * in the result with zero amounts, so the series has no gaps.
 */
#include "analysis/IncomeSpendingSeries.h"

#include <algorithm>
#include <limits>

using Component = CalendarDates::Component;

Component IncomeSpendingSeries::bucketComponent(const QDateTime &lower, const QDateTime &upper,
                                                const QTimeZone &calendar)
{
    if (!lower.isValid() || !upper.isValid())
        return Component::day;
    const qint64 days = CalendarDates::elapsedDays(lower, upper, calendar);
    // 62 days still give daily buckets, 63 to 189 weekly ones, and 190 or more monthly ones. A
    // reversed range counts as short and gets days.
    if (days < 63)
        return Component::day;
    if (days <= 189)
        return Component::weekOfYear;
    return Component::month;
}

QDateTime IncomeSpendingSeries::bucketStart(const QDateTime &date, const QTimeZone &calendar, Component component)
{
    if (!date.isValid())
        return date;
    QDateTime start;
    switch (component) {
    case Component::day: start = CalendarDates::startOfDay(date, calendar); break;
    case Component::weekOfYear: start = CalendarDates::startOfWeek(date, calendar); break;
    case Component::month: start = CalendarDates::startOfMonth(date, calendar); break;
    case Component::year: {
        const QDate day = CalendarDates::localDate(date, calendar);
        start = CalendarDates::startOfDay(QDate(day.year(), 1, 1), calendar);
        break;
    }
    }
    // Falls back to the date itself when no start of the unit can be formed, so a valid date never
    // yields an invalid one.
    return start.isValid() ? start : date;
}

QList<IncomeSpendingSeries::Bucket> IncomeSpendingSeries::buckets(const QList<Transaction> &transactions,
                                                                  const QDateTime &lower, const QDateTime &upper,
                                                                  Component component,
                                                                  const std::optional<QUuid> &accountId,
                                                                  const QTimeZone &calendar)
{
    QList<Bucket> result;
    const QDateTime first = bucketStart(lower, calendar, component);
    // Both ends are widened to whole units: by month, a range from 10 January to 5 March covers
    // all of January, February and March.
    const QDateTime last = bucketStart(upper, calendar, component);
    if (!first.isValid() || !last.isValid())
        return result;

    // Bucket boundaries in epoch milliseconds: starts[i] opens bucket i, the final entry
    // closes the last one. Each next start is the start of the unit one step on, not the
    // step itself, so a day that begins after a skipped midnight still has its own start.
    QList<QDateTime> dates;
    QList<qint64> starts;
    // Without a next step, the last bucket stays open-ended.
    qint64 end = std::numeric_limits<qint64>::max();
    QDateTime cursor = first;
    // If the upper bound's bucket begins before the lower bound's, the loop never runs and the
    // result is empty.
    while (cursor <= last) {
        dates.append(cursor);
        starts.append(cursor.toMSecsSinceEpoch());
        const std::optional<QDateTime> stepped = CalendarDates::adding(cursor, component, 1, calendar);
        const QDateTime next = stepped ? bucketStart(*stepped, calendar, component) : QDateTime();
        // A next start that does not move forward would loop for ever, so it ends the series.
        if (!next.isValid() || next <= cursor) {
            // The reset is needed because an earlier round has set the end to this bucket's own
            // start, which would leave the bucket empty.
            end = std::numeric_limits<qint64>::max();
            break;
        }
        end = next.toMSecsSinceEpoch();
        cursor = next;
    }
    if (starts.isEmpty())
        return result;

    QList<Decimal> income(starts.size());
    QList<Decimal> spending(starts.size());
    for (const Transaction &t : transactions) {
        // Without an account, the lines of all accounts are counted.
        if (accountId && t.accountId() != accountId)
            continue;
        const bool isIncome = t.countsAsIncome();
        // Income is decided first, so no line is added to both sides.
        const bool isSpending = !isIncome && t.countsAsSpending();
        if (!isIncome && !isSpending)
            continue;
        if (!t.date().isValid())
            continue;
        const qint64 at = t.date().toMSecsSinceEpoch();
        if (at < starts.constFirst() || at >= end)
            continue;
        // Finds the last start not after the payment. With starts 0, 100 and 200, a time of 100
        // finds 200 at position 2 and so lands in bucket 1; the range check above keeps the index
        // from going below 0.
        const qsizetype index = std::upper_bound(starts.cbegin(), starts.cend(), at) - starts.cbegin() - 1;
        if (isIncome)
            income[index] += t.amount();
        else
            spending[index] += t.amount().abs();
    }

    result.reserve(starts.size());
    for (qsizetype i = 0; i < starts.size(); ++i)
        result.append(Bucket{dates[i], income[i], spending[i]});
    return result;
}
