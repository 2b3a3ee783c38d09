/*
 * Reads the records for a set of ids in queries of at most 500 ids each and joins them into one
 * list sorted by row id; the first query that fails ends the read with its error.
 */
#include "stores/commit/RecordsWithIds.h"

#include "persistence/FetchDescriptor.h"

#include <algorithm>

StoreResult<QList<std::shared_ptr<TransactionEntity>>> recordsWithIds(ModelContext &context, const QSet<QUuid> &ids)
{
    constexpr qsizetype slice = 500;
    const QList<QUuid> all(ids.cbegin(), ids.cend());
    QList<std::shared_ptr<TransactionEntity>> records;
    // 1200 ids make three queries, of 500, 500 and 200; an empty set makes none.
    for (qsizetype from = 0; from < all.size(); from += slice) {
        auto fetched = context.fetch(FetchDescriptor<TransactionEntity>(TransactionEntity::Field::id.in(all.mid(from, slice))));
        if (!fetched)
            return fetched.error();
        records.append(fetched.value());
    }
    // Slices come in the order of the set: put them back in row order.
    std::sort(records.begin(), records.end(), [](const auto &a, const auto &b) {
        return a->persistentModelID().rowId() < b->persistentModelID().rowId();
    });
    return records;
}
