#pragma once

#include "analysis/RecurringTransaction.h"
#include "model/Transaction.h"

#include <QDateTime>
#include <QList>
#include <QTimeZone>

// Finds the recurring series in a list of transactions: groups by learned-rule merchant
// key, joins keys that changed over time into chains, splits by account where accounts
// ran side by side and by amount band, and keeps the bands whose intervals fit one
// rhythm. Stateless value; `detect` may run on any thread and in parallel. It filters
// nothing: callers pass the transactions they want judged.
class RecurringTransactionDetector
{
public:
    struct Configuration
    {
        int minimumOccurrences = 3;
        double consistencyThreshold = 0.6;
        double inactivityMultiplier = 2.0;
    };

    // The configuration every caller uses: 3, 0.6, 2.0.
    RecurringTransactionDetector() = default;
    explicit RecurringTransactionDetector(Configuration configuration) : m_configuration(configuration) {}

    const Configuration &configuration() const { return m_configuration; }

    // Series sorted by next expected date (stable). Days and steps in the system zone.
    QList<RecurringTransaction> detect(const QList<Transaction> &transactions, const QDateTime &referenceDate) const;
    QList<RecurringTransaction> detect(const QList<Transaction> &transactions, const QDateTime &referenceDate,
                                       const QTimeZone &calendar) const;

    // Whether a chain key and a span key may belong to one merchant whose text changed:
    // both of 8 characters or more and one beginning with the other; or the shorter of 3
    // or more characters, the longer beginning with it followed by a space.
    static bool areRelatedKeys(const QString &chainKey, const QString &spanKey);

private:
    Configuration m_configuration;
};
