#pragma once

#include "analysis/RecurrenceFrequency.h"
#include "analysis/SubscriptionPriceChange.h"
#include "core/Decimal.h"
#include "model/TransactionCategory.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <optional>

// One detected subscription: a recurring charge with its latest and average amount, next
// date and price change. A value; `id` is new at every detection, `counterpartyKey` is
// the stable key (decisions are kept under it). The due-status operations take the day
// to judge and the calendar; any thread.
class Subscription
{
public:
    class Status
    {
    public:
        enum class Kind { overdue, paidThisPeriod, dueToday, upcoming };

        static Status overdue(const QDateTime &since) { return Status(Kind::overdue, since); }
        static Status paidThisPeriod(const QDateTime &next) { return Status(Kind::paidThisPeriod, next); }
        static Status dueToday() { return Status(Kind::dueToday, {}); }
        static Status upcoming() { return Status(Kind::upcoming, {}); }

        Kind kind() const { return m_kind; }
        // The missed date (overdue) or the next date (paid this period); invalid otherwise.
        const QDateTime &date() const { return m_date; }

        bool operator==(const Status &) const = default;

    private:
        Status(Kind kind, QDateTime date) : m_kind(kind), m_date(std::move(date)) {}
        Kind m_kind;
        QDateTime m_date;
    };

    Subscription(QUuid id, QString counterpartyKey, QString displayName, RecurrenceFrequency frequency,
                 std::optional<TransactionCategory> category, Decimal lastAmount, Decimal averageAmount,
                 QDateTime lastOccurrence, QDateTime nextExpectedDate, int occurrenceCount, double confidence,
                 bool isActive, std::optional<SubscriptionPriceChange> priceChange,
                 std::optional<QUuid> latestAccountId);

    const QUuid &id() const { return m_id; }
    const QString &counterpartyKey() const { return m_counterpartyKey; }
    const QString &displayName() const { return m_displayName; }
    RecurrenceFrequency frequency() const { return m_frequency; }
    std::optional<TransactionCategory> category() const { return m_category; }
    const Decimal &lastAmount() const { return m_lastAmount; }
    const Decimal &averageAmount() const { return m_averageAmount; }
    const QDateTime &lastOccurrence() const { return m_lastOccurrence; }
    const QDateTime &nextExpectedDate() const { return m_nextExpectedDate; }
    int occurrenceCount() const { return m_occurrenceCount; }
    double confidence() const { return m_confidence; }
    bool isActive() const { return m_isActive; }
    const std::optional<SubscriptionPriceChange> &priceChange() const { return m_priceChange; }
    const std::optional<QUuid> &latestAccountId() const { return m_latestAccountId; }
    // A charge under a slightly changed merchant name already paid this period.
    bool coveredByRenamedCharge() const { return m_coveredByRenamedCharge; }
    void setCoveredByRenamedCharge(bool covered) { m_coveredByRenamedCharge = covered; }

    // lastAmount x yearly factor / 12 (multiplied first).
    Decimal monthlyCost() const;
    Decimal yearlyCost() const;

    // Whole days from the day of `date` to the day of nextExpectedDate; negative when late.
    int daysUntilDue(const QDateTime &date, const QTimeZone &calendar) const;
    // Active and due within 0...7 days.
    bool isDueSoon(const QDateTime &date, const QTimeZone &calendar) const;
    // More than seven days late and not covered by a renamed charge.
    bool isOverdue(const QDateTime &date, const QTimeZone &calendar) const;
    bool isDueToday(const QDateTime &date, const QTimeZone &calendar) const;
    // The first instalment not before `date`, stepping by the rounded nominal interval in
    // calendar days (at most 5000 steps); `date` itself when a step cannot be formed.
    QDateTime projectedDueDate(const QDateTime &date, const QTimeZone &calendar) const;
    // Overdue, due today, paid this period, else upcoming (one to seven days late too).
    Status status(const QDateTime &date, const QTimeZone &calendar) const;

    bool operator==(const Subscription &) const = default;

private:
    QUuid m_id;
    QString m_counterpartyKey;
    QString m_displayName;
    RecurrenceFrequency m_frequency;
    std::optional<TransactionCategory> m_category;
    Decimal m_lastAmount;
    Decimal m_averageAmount;
    QDateTime m_lastOccurrence;
    QDateTime m_nextExpectedDate;
    int m_occurrenceCount;
    double m_confidence;
    bool m_isActive;
    std::optional<SubscriptionPriceChange> m_priceChange;
    std::optional<QUuid> m_latestAccountId;
    bool m_coveredByRenamedCharge = false;
};
