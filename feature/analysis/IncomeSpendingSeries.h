#pragma once

#include "core/CalendarDates.h"
#include "core/Decimal.h"
#include "model/Transaction.h"

#include <QDateTime>
#include <QList>
#include <QTimeZone>
#include <QUuid>

#include <optional>

// Income and spending of a date range cut into days, weeks or months for the journal's
// chart. Pure functions of their arguments and the calendar; any thread.
class IncomeSpendingSeries
{
public:
    struct Bucket
    {
        QDateTime date;    // start of the day, week or month
        Decimal income;    // positive
        Decimal spending;  // magnitudes, positive

        const QDateTime &id() const { return date; }
        bool operator==(const Bucket &) const = default;
    };

    // Days up to 62 whole days from lower to upper bound, weeks up to 189, months beyond.
    static CalendarDates::Component bucketComponent(const QDateTime &lower, const QDateTime &upper,
                                                    const QTimeZone &calendar);

    // The start of the day, Monday week, month or year holding `date`; the date itself
    // when it is no valid instant.
    static QDateTime bucketStart(const QDateTime &date, const QTimeZone &calendar, CalendarDates::Component component);

    // One bucket for every unit from the one holding `lower` to the one holding `upper`,
    // ascending, empty ones included, so the chart has no gaps. A transaction counts in
    // the bucket that holds it, even before `lower` or after `upper`, and is left out
    // beyond the buckets. Income: above zero, no transfer, savings or goal movement.
    // Spending: below zero, none of those and no income category; uncategorised counts.
    // With `accountId`, only that account's transactions count.
    static QList<Bucket> buckets(const QList<Transaction> &transactions, const QDateTime &lower,
                                 const QDateTime &upper, CalendarDates::Component component,
                                 const std::optional<QUuid> &accountId, const QTimeZone &calendar);

    IncomeSpendingSeries() = delete;
};
