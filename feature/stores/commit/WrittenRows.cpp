#include "stores/commit/WrittenRows.h"

#include <algorithm>

qint64 ledgerKey(const Transaction &transaction)
{
    return transaction.date().toMSecsSinceEpoch();
}

namespace {

// The order of a fresh read: newest first, equal dates by row id, highest first.
bool comesBefore(qint64 leftKey, qint64 leftRow, qint64 rightKey, qint64 rightRow)
{
    return leftKey != rightKey ? leftKey > rightKey : leftRow > rightRow;
}

} // namespace

void sortForLedger(std::vector<WrittenRow> &rows)
{
    std::sort(rows.begin(), rows.end(), [](const WrittenRow &left, const WrittenRow &right) {
        return comesBefore(left.key, left.rowId, right.key, right.rowId);
    });
}

bool mergeIntoLedger(std::vector<WrittenRow> incoming, std::vector<qint64> gone,
                                       QList<Transaction> &ledger, std::vector<qint64> &ledgerRowIds,
                                       std::vector<qint64> &ledgerKeys)
{
    const size_t size = size_t(ledger.size());
    if (ledgerRowIds.size() != size || ledgerKeys.size() != size)
        return false;
    const auto before = comesBefore;
    // Where the rows that go stand: one pass over the row ids.
    std::sort(gone.begin(), gone.end());
    std::vector<size_t> goneAt;
    if (!gone.empty()) {
        for (size_t i = 0; i < size; ++i) {
            if (std::binary_search(gone.cbegin(), gone.cend(), ledgerRowIds[i]))
                goneAt.push_back(i);
        }
    }
    // Where each written row goes: before the first stored row it comes ahead of (found
    // by halving, the stored rows being in order).
    std::vector<size_t> insertAt;
    insertAt.reserve(incoming.size());
    for (const WrittenRow &row : incoming) {
        size_t low = insertAt.empty() ? 0 : insertAt.back();
        size_t high = size;
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            if (before(ledgerKeys[middle], ledgerRowIds[middle], row.key, row.rowId))
                low = middle + 1;
            else
                high = middle;
        }
        insertAt.push_back(low);
    }

    // A new list, the stored rows' ranges between the places copied whole: the old one
    // may be shared with a caller's copy, and a copy shares each row's fields. One nobody
    // else holds (a read just landed from the pool) gives its rows up instead: a copy
    // would touch every row's count, cold in this thread's cache, for milliseconds.
    Transaction *owned = ledger.isDetached() ? ledger.data() : nullptr;
    const size_t merged = size - goneAt.size() + incoming.size();
    QList<Transaction> list;
    std::vector<qint64> rowIds;
    std::vector<qint64> keys;
    list.reserve(qsizetype(merged));
    rowIds.reserve(merged);
    keys.reserve(merged);
    size_t from = 0;
    size_t nextGone = 0;
    size_t nextWritten = 0;
    for (;;) {
        const size_t insertion = nextWritten < incoming.size() ? insertAt[nextWritten] : size;
        const size_t removal = nextGone < goneAt.size() ? goneAt[nextGone] : size;
        const size_t to = std::min(insertion, removal);
        if (owned) {
            for (size_t i = from; i < to; ++i)
                list.append(std::move(owned[i]));
        } else {
            for (size_t i = from; i < to; ++i)
                list.append(ledger.at(qsizetype(i)));
        }
        rowIds.insert(rowIds.end(), ledgerRowIds.cbegin() + qsizetype(from), ledgerRowIds.cbegin() + qsizetype(to));
        keys.insert(keys.end(), ledgerKeys.cbegin() + qsizetype(from), ledgerKeys.cbegin() + qsizetype(to));
        from = to;
        if (nextWritten < incoming.size() && insertion == from) {
            WrittenRow &row = incoming[nextWritten++];
            list.append(std::move(row.value));
            rowIds.push_back(row.rowId);
            keys.push_back(row.key);
            continue;
        }
        if (from == size)
            break;
        ++from;  // a row that goes
        ++nextGone;
    }
    ledger = std::move(list);
    ledgerRowIds = std::move(rowIds);
    ledgerKeys = std::move(keys);
    return true;
}

