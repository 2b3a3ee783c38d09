#pragma once

#include "analysis/RecurringTransaction.h"
#include "model/Transaction.h"

#include <QHash>
#include <QList>
#include <QUuid>

#include <memory>

// The transactions of a list by id, the first of equal ids winning, for finding the
// members of recurring series. The positions of the last few lists are kept (known by
// the list's shared data and size), so the services over one list index it once. Refers
// to the list, which must outlive it; an index is read on one thread, made on any.
class TransactionIdIndex
{
public:
    explicit TransactionIdIndex(const QList<Transaction> &transactions);

    const Transaction *find(const QUuid &id) const;
    // The members of the series found in the list, in list order.
    QList<const Transaction *> members(const RecurringTransaction &series) const;
    // A charge: the average is below zero and some member counts as spending (a savings
    // transfer or a refund series is none).
    bool isCharge(const RecurringTransaction &series) const;

    // Lets go of the kept positions (benchmarks that time an index).
    static void forgetKeptIndexes();

private:
    const QList<Transaction> &m_transactions;
    std::shared_ptr<const QHash<QUuid, qsizetype>> m_positions;
};
