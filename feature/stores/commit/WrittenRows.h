#pragma once

#include "model/Transaction.h"

#include <QList>

#include <vector>

// The rows a commit wrote, handed to the ledger a store holds in memory instead of a read
// of the whole table, and the ledger's order they are merged in. Any thread; pure.

// A row a commit of another context of this container wrote, as a read of it gives it,
// with its row id and its place key (ledgerKey()).
struct WrittenRow
{
    qint64 key = 0;
    qint64 rowId = 0;
    Transaction value;
};

// A row's place in the ledger's order, with its row id: the date, newest first.
qint64 ledgerKey(const Transaction &transaction);

// In the ledger's order: newest first, equal dates by row id, highest first.
void sortForLedger(std::vector<WrittenRow> &rows);

// The written rows (in ledger order) into the list, in place of those with the row ids
// of `gone` (any order); false (and the list untouched) when the list has no row ids
// (`rowIds` and `keys` beside it, one per row, in its order).
bool mergeIntoLedger(std::vector<WrittenRow> incoming, std::vector<qint64> gone, QList<Transaction> &ledger,
                     std::vector<qint64> &rowIds, std::vector<qint64> &keys);
