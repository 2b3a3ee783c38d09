#pragma once

#include "analysis/RecurringTransaction.h"
#include "model/Transaction.h"

#include <QDateTime>
#include <QList>
#include <QTimeZone>

#include <memory>

// Finds the recurring series in a list of transactions: groups by learned-rule merchant
// key, joins keys that changed over time into chains, splits by account where accounts
// ran side by side and by amount band, and keeps the bands whose intervals fit one
// rhythm. Stateless value; `detect` may run on any thread and in parallel. It filters
// nothing: callers pass the transactions they want judged.
//
// `detectShared` gives the same answer (new ids too) but keeps the grouping of the last
// few lists, so sections over one list find the series once: a list is known by its
// shared data (a copy of the same QList, unchanged), the calendar and the configuration;
// the reference day only sets each series' confidence and active flag afterwards. A kept
// list is let go at the next shared detection once only the keeper holds it. Any thread;
// a second caller of a list being grouped waits for that grouping.
class RecurringTransactionDetector
{
public:
    struct Configuration
    {
        int minimumOccurrences = 3;
        double consistencyThreshold = 0.6;
        double inactivityMultiplier = 2.0;

        bool operator==(const Configuration &) const = default;
    };

    // The configuration every caller uses: 3, 0.6, 2.0.
    RecurringTransactionDetector() = default;
    explicit RecurringTransactionDetector(Configuration configuration) : m_configuration(configuration) {}

    const Configuration &configuration() const { return m_configuration; }

    // Series sorted by next expected date (stable). Days and steps in the system zone.
    QList<RecurringTransaction> detect(const QList<Transaction> &transactions, const QDateTime &referenceDate) const;
    QList<RecurringTransaction> detect(const QList<Transaction> &transactions, const QDateTime &referenceDate,
                                       const QTimeZone &calendar) const;

    // The same answer as `detect`, from the kept grouping when there is one.
    QList<RecurringTransaction> detectShared(const QList<Transaction> &transactions, const QDateTime &referenceDate,
                                             const QTimeZone &calendar) const;
    // Lets every kept grouping go (benchmarks that time the detection itself).
    static void forgetSharedDetections();

    // Whether a chain key and a span key may belong to one merchant whose text changed:
    // both of 8 characters or more and one beginning with the other; or the shorter of 3
    // or more characters, the longer beginning with it followed by a space.
    static bool areRelatedKeys(const QString &chainKey, const QString &spanKey);

    struct Grouping;

private:
    std::shared_ptr<const Grouping> group(const QList<Transaction> &transactions, const QTimeZone &calendar) const;
    QList<RecurringTransaction> seriesOf(const Grouping &grouping, const QDateTime &referenceDate,
                                         const QTimeZone &calendar) const;

    Configuration m_configuration;
};
