#include "analysis/FilteredSelectionSummary.h"

FilteredSelectionSummary::FilteredSelectionSummary(const QList<Transaction> &transactions)
    : count(transactions.size())
{
    for (const Transaction &t : transactions) {
        if (t.amount().signum() > 0)
            incoming += t.amount();
        else if (t.amount().isNegative())
            outgoing -= t.amount();
    }
}
