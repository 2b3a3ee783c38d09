#pragma once

#include "model/CountedRows.h"
#include "model/Transaction.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <functional>
#include <vector>

// The ledger by entity: which rows are an entity's (its accounts' rows, and the rows
// without account for the entity that takes them), and the lists a store keeps of them
// with their counted rows (model/CountedRows.h), made on the store's thread when asked for
// or, for the entities not asked for yet, in the pool. The store's thread, but for
// entityRows() (any thread); a list handed out is a shared value that outlives a drop.

// The rows of `ledger` that belong to an entity of these accounts, in order; the
// ledger's own list when every row does. Any thread.
QList<Transaction> entityRows(const QList<Transaction> &ledger, const QSet<QUuid> &accountIds,
                              bool takesRowsWithoutAccount);

class EntityLists
{
public:
    // What one entity's lists are made from in the pool: its accounts, whether it takes
    // the rows without account, its counting rule, and its rows when made already.
    struct Wanted
    {
        QUuid id;
        QSet<QUuid> accounts;
        bool withoutAccount = false;
        CountingRule rule;
        QList<Transaction> rows;
        bool hasRows = false;
        CountedRows counted;
    };
    // The lists let go at once, for the caller to free where it frees the ledger.
    struct Released
    {
        QHash<QUuid, QList<Transaction>> rows;
        QHash<QUuid, CountedRows> counted;
    };

    const QList<Transaction> *rows(const QUuid &entity) const;
    const QList<Transaction> &keepRows(const QUuid &entity, QList<Transaction> rows);
    // By entity, the null id for none.
    const CountedRows *counted(const QUuid &key) const;
    const CountedRows &keepCounted(const QUuid &key, CountedRows counted);
    bool isEmpty() const { return m_rows.isEmpty() && m_counted.isEmpty(); }

    // Drops the lists (with `counted` the counted rows too), let go in the pool: each
    // list's end touches the count of every row it held, for milliseconds a large one.
    void drop(bool counted);
    // Drops every list and hands them over.
    Released release();

    // Whether prepareInPool() ran since the last drop.
    bool isPrepared() const { return m_prepared == m_generation + 1; }
    // Makes the wanted entities' lists in the pool over `ledger` (a copy), once per set of
    // lists. They land on `owner`'s thread only while no list was dropped since and
    // `stillHolds()` says the ledger is the one they were made over; they never replace a
    // list made meanwhile, and what is not taken is let go in the pool.
    void prepareInPool(QObject &owner, const QList<Transaction> &ledger, std::vector<Wanted> wanted,
                       std::function<bool()> stillHolds);

private:
    QHash<QUuid, QList<Transaction>> m_rows;
    QHash<QUuid, CountedRows> m_counted;
    quint64 m_generation = 0;  // a drop's count
    quint64 m_prepared = 0;    // the generation the last preparation was for, +1
};
