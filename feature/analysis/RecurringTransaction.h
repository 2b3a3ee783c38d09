#pragma once

#include "analysis/RecurrenceFrequency.h"
#include "core/Decimal.h"
#include "model/Transaction.h"
#include "model/TransactionCategory.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <optional>

class RuleKeyMemo;

// One detected recurring series: who is paid or pays, at which rhythm, how much on
// average and when next. A plain value, recomputed whenever needed; `id` is new at every
// detection, `seriesKey` stays the same for the same series. Any thread.
class RecurringTransaction
{
public:
    // A payment offered to a series to learn whether its next instalment is paid.
    struct PaidCandidate
    {
        QString key;      // learned-rule merchant key
        Decimal amount;   // magnitude
        QDateTime date;
        std::optional<QUuid> accountId;

        PaidCandidate(QString key, Decimal amount, QDateTime date, std::optional<QUuid> accountId);
        explicit PaidCandidate(const Transaction &transaction);
        // The same, with the key taken from a memo shared over one call.
        PaidCandidate(const Transaction &transaction, RuleKeyMemo &memo);

        // The exact rule: key among `keys`, the series' account (if any), and above half
        // and at most twice `magnitude` (any amount when `magnitude` is zero).
        bool matches(const QSet<QString> &keys, const RecurringTransaction &series, const Decimal &magnitude) const;
    };

    // `confidence` is clamped to 0...1; a value that is not at least 0 (NaN too) becomes 0.
    RecurringTransaction(QUuid id, QString counterpartyKey, RecurrenceFrequency frequency, Decimal averageAmount,
                         std::optional<TransactionCategory> category, QDateTime lastOccurrence,
                         QDateTime nextExpectedDate, int occurrenceCount, double confidence, bool isActive,
                         std::optional<QUuid> accountId);

    const QUuid &id() const { return m_id; }
    const QString &counterpartyKey() const { return m_counterpartyKey; }
    RecurrenceFrequency frequency() const { return m_frequency; }
    const Decimal &averageAmount() const { return m_averageAmount; }
    std::optional<TransactionCategory> category() const { return m_category; }
    const QDateTime &lastOccurrence() const { return m_lastOccurrence; }
    const QDateTime &nextExpectedDate() const { return m_nextExpectedDate; }
    int occurrenceCount() const { return m_occurrenceCount; }
    double confidence() const { return m_confidence; }
    bool isActive() const { return m_isActive; }
    const std::optional<QUuid> &accountId() const { return m_accountId; }
    const QSet<QUuid> &memberIds() const { return m_memberIds; }
    const QSet<QString> &memberKeys() const { return m_memberKeys; }
    std::optional<int> amountBand() const { return m_amountBand; }

    void setMemberIds(QSet<QUuid> ids) { m_memberIds = std::move(ids); }
    void setMemberKeys(QSet<QString> keys) { m_memberKeys = std::move(keys); }
    void setAmountBand(std::optional<int> band) { m_amountBand = band; }

    // counterpartyKey, then "|" and the account's UUID text, then "|band" and the band.
    QString seriesKey() const;
    static QString accountScopedKey(const QString &key, const std::optional<QUuid> &accountId);

    // Exact match first (candidates in order), else the loose rule.
    bool isPaid(const QList<PaidCandidate> &candidates, const QTimeZone &calendar) const;
    // A payment under a slightly changed merchant text: keys of 8 or more characters, one
    // beginning with the other; within 15 % of the average's magnitude; within 7 days of
    // the expected day.
    bool hasLooseMatch(const QList<PaidCandidate> &candidates, const QTimeZone &calendar) const;
    // Active, due at or before `date`, and not paid by the candidates.
    bool isDueUnpaid(const QDateTime &date, const QList<PaidCandidate> &candidates, const QTimeZone &calendar) const;

    bool operator==(const RecurringTransaction &other) const;
    bool operator!=(const RecurringTransaction &other) const { return !(*this == other); }

private:
    QUuid m_id;
    QString m_counterpartyKey;
    RecurrenceFrequency m_frequency;
    Decimal m_averageAmount;
    std::optional<TransactionCategory> m_category;
    QDateTime m_lastOccurrence;
    QDateTime m_nextExpectedDate;
    int m_occurrenceCount;
    double m_confidence;
    bool m_isActive;
    std::optional<QUuid> m_accountId;
    QSet<QUuid> m_memberIds;
    QSet<QString> m_memberKeys;
    std::optional<int> m_amountBand;
};

size_t qHash(const RecurringTransaction &series, size_t seed = 0) noexcept;
