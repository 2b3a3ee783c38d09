#pragma once

#include "analysis/RecurringTransaction.h"
#include "model/Transaction.h"

#include <QHash>
#include <QList>
#include <QUuid>

// The transactions of a list by id, the first of equal ids winning, for finding the
// members of recurring series. Refers to the list, which must outlive it; one thread.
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

private:
    const QList<Transaction> &m_transactions;
    QHash<QUuid, qsizetype> m_positions;
};
