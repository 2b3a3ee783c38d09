/*
 * Keeps a running count and two totals, fed one transaction at a time.
 */
#include "analysis/FilteredSelectionSummary.h"

FilteredSelectionSummary::FilteredSelectionSummary(const QList<Transaction> &transactions)
{
    for (const Transaction &t : transactions)
        add(t);
}

void FilteredSelectionSummary::add(const Transaction &transaction)
{
    ++count;
    const Decimal amount = transaction.amount();
    if (amount.signum() > 0)
        incoming += amount;
    else if (amount.isNegative())
        outgoing -= amount;
}
