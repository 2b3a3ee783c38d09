#pragma once

#include "core/Decimal.h"
#include "model/Transaction.h"

#include <QList>

// Count and money in and out of the transactions that pass the filters; every line
// counts, transfers and savings too.
struct FilteredSelectionSummary
{
    qsizetype count = 0;
    Decimal incoming;
    Decimal outgoing;  // positive

    FilteredSelectionSummary() = default;
    explicit FilteredSelectionSummary(const QList<Transaction> &transactions);

    // One more line, as the constructor counts it.
    void add(const Transaction &transaction);

    Decimal net() const { return incoming - outgoing; }

    bool operator==(const FilteredSelectionSummary &) const = default;
};
