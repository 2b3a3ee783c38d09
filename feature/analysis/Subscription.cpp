/*
 * Holds the data of one detected subscription and derives its costs and due status from it. The
 * status methods rest on one signed count of days between the asked day and the next expected
 * date, while the projection steps that date forward by instants. Nothing is cached, so each
 * answer depends only on the fields, the date and the calendar passed in.
 */
#include "analysis/Subscription.h"

#include "core/CalendarDates.h"

#include <cmath>

namespace {

// Bounds the projection loop for a very old date: at one day a step it covers about 13 years.
constexpr int kMaxProjectionSteps = 5000;
constexpr int kLateDays = 7;
constexpr int kSoonDays = 7;

} // namespace

Subscription::Subscription(QUuid id, QString counterpartyKey, QString displayName, RecurrenceFrequency frequency,
                           std::optional<TransactionCategory> category, Decimal lastAmount, Decimal averageAmount,
                           QDateTime lastOccurrence, QDateTime nextExpectedDate, int occurrenceCount,
                           double confidence, bool isActive, std::optional<SubscriptionPriceChange> priceChange,
                           std::optional<QUuid> latestAccountId)
    : m_id(id)
    , m_counterpartyKey(std::move(counterpartyKey))
    , m_displayName(std::move(displayName))
    , m_frequency(frequency)
    , m_category(category)
    , m_lastAmount(lastAmount)
    , m_averageAmount(averageAmount)
    , m_lastOccurrence(std::move(lastOccurrence))
    , m_nextExpectedDate(std::move(nextExpectedDate))
    , m_occurrenceCount(occurrenceCount)
    , m_confidence(confidence)
    , m_isActive(isActive)
    , m_priceChange(std::move(priceChange))
    , m_latestAccountId(latestAccountId)
{
}

Decimal Subscription::monthlyCost() const
{
    return yearlyCost() / Decimal(12);
}

Decimal Subscription::yearlyCost() const
{
    // Uses the latest amount, not the average, so a new price counts in full from its first
    // charge.
    return m_lastAmount * yearlyFactor(m_frequency);
}

int Subscription::daysUntilDue(const QDateTime &date, const QTimeZone &calendar) const
{
    return int(CalendarDates::daysBetweenDayStarts(date, m_nextExpectedDate, calendar));
}

bool Subscription::isDueSoon(const QDateTime &date, const QTimeZone &calendar) const
{
    const int days = daysUntilDue(date, calendar);
    return m_isActive && days >= 0 && days <= kSoonDays;
}

bool Subscription::isOverdue(const QDateTime &date, const QTimeZone &calendar) const
{
    // Exactly seven days late is not yet overdue. The active flag plays no part here, unlike in
    // isDueSoon.
    return !m_coveredByRenamedCharge && daysUntilDue(date, calendar) < -kLateDays;
}

bool Subscription::isDueToday(const QDateTime &date, const QTimeZone &calendar) const
{
    return daysUntilDue(date, calendar) == 0;
}

QDateTime Subscription::projectedDueDate(const QDateTime &date, const QTimeZone &calendar) const
{
    if (m_nextExpectedDate >= date)
        return m_nextExpectedDate;
    // At least one day, or the loop could not advance; an interval of 30.4 days would step by 30.
    const int step = std::max(1, int(std::round(nominalIntervalDays(m_frequency))));
    QDateTime projected = m_nextExpectedDate;
    for (int i = 0; i < kMaxProjectionSteps && projected < date; ++i) {
        const std::optional<QDateTime> next = CalendarDates::adding(projected, CalendarDates::Component::day, step, calendar);
        if (!next)
            return date;
        projected = *next;
    }
    return projected;
}

Subscription::Status Subscription::status(const QDateTime &date, const QTimeZone &calendar) const
{
    // The order of the tests matters: a charge due today reports that even when an earlier one was
    // already paid this month.
    const int days = daysUntilDue(date, calendar);
    if (!m_coveredByRenamedCharge && days < -kLateDays)
        return Status::overdue(m_nextExpectedDate);
    if (days == 0)
        return Status::dueToday();
    if (CalendarDates::isSameMonth(m_lastOccurrence, date, calendar) && m_nextExpectedDate > date)
        return Status::paidThisPeriod(m_nextExpectedDate);
    // Also reached by a charge more than a week late that a renamed charge covers.
    return Status::upcoming();
}
