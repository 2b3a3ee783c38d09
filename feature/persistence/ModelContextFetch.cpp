// Reading: rows into records (the identity map, refreshed after a commit elsewhere),
// values from a scratch record, counts. How a table is stepped in fetch order, on one
// connection or several, is ModelContextScan.cpp's.

#include "persistence/ModelContextSql.h"

#include "core/ThreadCheck.h"

#include <QSet>

#include <algorithm>

#include <sys/mman.h>

std::shared_ptr<StoredRecord> ModelContext::materialize(Table &table, qint64 rowId, sqlite3_stmt *query)
{
    auto it = table.identityMap.find(rowId);
    if (it != table.identityMap.end()) {
        if (auto existing = it->lock()) {
            if (!existing->hasChanges() && existing->m_generation != m_generation)
                refresh(*existing, query);
            return existing;
        }
    }
    const RecordSchema &type = *table.type;
    std::shared_ptr<StoredRecord> record = type.makeBlank();
    const int count = type.fieldCount();
    for (int i = 0; i < count; ++i)
        type.field(i).loadColumn(*record, query, i + 1);
    record->m_identifier = PersistentIdentifier::permanent(table.scope, rowId);
    record->m_context = this;
    record->m_state = RecordState::saved;
    record->m_generation = m_generation;
    if (it != table.identityMap.end())
        *it = record;
    else
        table.identityMap.insert(rowId, record);
    return record;
}

void ModelContext::refresh(StoredRecord &record, sqlite3_stmt *query)
{
    const RecordSchema &type = record.recordSchema();
    QVariantList values;
    values.reserve(type.fieldCount());
    for (const FieldDescriptor &field : type.fields())
        values.append(StoredValueCodec::variant(query, field.index + 1));
    record.m_generation = m_generation;
    loadAndAnnounce(record, values);
}

// The first write to each fresh page of a large result costs a page fault; asking for
// huge pages over the block (THP in madvise mode) takes one fault per 2 MB instead.
void ModelContext::adviseLargeBlock(void *data, size_t bytes)
{
    constexpr uintptr_t huge = uintptr_t(2) << 20;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + huge - 1) & ~(huge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(huge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
}

StoreResult<ModelContext::Table *> ModelContext::fetchTable(const FetchPlan &plan)
{
    assertOwnThread(this, "ModelContext");
    if (!m_valid)
        return StoreError(StoreError::Kind::fetchFailed, QStringLiteral("store not open"));
    Table *table = tableFor(*plan.type);
    if (!table)
        return StoreError(StoreError::Kind::fetchFailed,
                          plan.type->entityName() + QStringLiteral(" is not in the container's schema"));
    return table;
}

StoreResult<void> ModelContext::visitRecords(const FetchPlan &plan, const std::function<void(qsizetype)> &sized,
                                             const std::function<void(qsizetype, const StoredRecord &)> &visit)
{
    auto found = fetchTable(plan);
    if (!found)
        return found.error();
    Table &table = *found.value();
    if (plan.includePendingChanges && table.pending > 0) {
        auto records = fetchRecords(plan);
        if (!records)
            return records.error();
        sized(records.value().size());
        for (qsizetype i = 0; i < records.value().size(); ++i)
            visit(i, *records.value().at(i));
        return {};
    }
    noteDataVersion();
    const RecordSchema &type = *table.type;
    std::shared_ptr<StoredRecord> scratch;
    std::optional<StoreError> failed;
    auto stepped = stepRows(plan, true, plan.fields, sized, [&](qsizetype position, qint64 rowId, sqlite3_stmt *query) {
        auto it = table.identityMap.constFind(rowId);
        if (it != table.identityMap.cend()) {
            if (auto existing = it->lock()) {
                if (!existing->hasChanges() && existing->m_generation != m_generation) {
                    if (plan.fields.empty()) {
                        refresh(*existing, query);
                    } else {
                        // This read has only some columns: the row whole, for a live object.
                        StoreError error;
                        StatementUse use;
                        bool found = false;
                        if (!selectRow(table, rowId, use, found, error)) {
                            failed = error;
                            return;
                        }
                        if (found)
                            refresh(*existing, use.statement);
                    }
                }
                visit(position, *existing);
                return;
            }
        }
        if (!scratch) {
            scratch = type.makeBlank();
            scratch->m_context = this;
            scratch->m_state = RecordState::saved;
        }
        if (plan.fields.empty()) {
            const int count = type.fieldCount();
            for (int i = 0; i < count; ++i)
                type.field(i).loadColumn(*scratch, query, i + 1);
        } else {
            for (size_t i = 0; i < plan.fields.size(); ++i)
                type.field(plan.fields[i]).loadColumn(*scratch, query, int(i) + 1);
        }
        scratch->m_identifier = PersistentIdentifier::permanent(table.scope, rowId);
        scratch->m_generation = m_generation;
        visit(position, *scratch);
    });
    if (!stepped)
        return stepped;
    if (failed)
        return *failed;
    return {};
}

StoreResult<void> ModelContext::visitStoredRows(const RecordSchema &type, const std::vector<qint64> &rowIds,
                                                const std::function<void(qint64, const StoredRecord &)> &visit)
{
    FetchPlan plan;
    plan.type = &type;
    auto found = fetchTable(plan);
    if (!found)
        return found.error();
    const Table &table = *found.value();
    noteDataVersion();
    std::shared_ptr<StoredRecord> scratch = type.makeBlank();
    scratch->m_context = this;
    scratch->m_state = RecordState::saved;
    scratch->m_generation = m_generation;
    const int count = type.fieldCount();
    for (qint64 rowId : rowIds) {
        StoreError error;
        StatementUse use;
        bool exists = false;
        if (!selectRow(table, rowId, use, exists, error))
            return error;
        if (!exists)
            continue;
        for (int i = 0; i < count; ++i)
            type.field(i).loadColumn(*scratch, use.statement, i + 1);
        scratch->m_identifier = PersistentIdentifier::permanent(table.scope, rowId);
        visit(rowId, *scratch);
    }
    return {};
}

bool ModelContext::selectRow(const Table &table, qint64 rowId, StatementUse &use, bool &found, StoreError &error)
{
    const RecordSchema &type = *table.type;
    const QString sql = QStringLiteral("SELECT rowid, ") + ModelContextSql::columnList(type) + QStringLiteral(" FROM ")
                        + ModelContextSql::quoted(type.entityName()) + QStringLiteral(" WHERE rowid = ?");
    if (!prepare(sql, {qlonglong(rowId)}, use, error))
        return false;
    const int step = sqlite3_step(use.statement);
    if (step != SQLITE_ROW && step != SQLITE_DONE) {
        error = lastError(StoreError::Kind::fetchFailed);
        return false;
    }
    found = step == SQLITE_ROW;
    return true;
}

StoreResult<std::shared_ptr<StoredRecord>> ModelContext::recordFor(const RecordSchema &type,
                                                                   const PersistentIdentifier &identifier)
{
    FetchPlan plan;
    plan.type = &type;
    auto found = fetchTable(plan);
    if (!found)
        return found.error();
    Table &table = *found.value();
    const std::shared_ptr<StoredRecord> none;  // "no such record", not an error
    if (identifier.isTemporary()) {
        for (const auto &record : m_inserted) {
            if (record->m_identifier == identifier)
                return &record->recordSchema() == &type ? record : none;
        }
        return none;
    }
    const qint64 rowId = identifier.rowId();
    if (!(identifier == PersistentIdentifier::permanent(table.scope, rowId)))
        return none;
    noteDataVersion();
    if (clearedAway(table, rowId))
        return none;
    const auto live = table.identityMap.constFind(rowId);
    if (live != table.identityMap.cend()) {
        if (auto existing = live->lock()) {
            if (existing->m_pendingDelete)
                return none;
            if (existing->hasChanges() || existing->m_generation == m_generation)
                return existing;
        }
    }
    StoreError error;
    StatementUse use;
    bool exists = false;
    if (!selectRow(table, rowId, use, exists, error))
        return error;
    if (!exists)
        return none;
    std::shared_ptr<StoredRecord> record = materialize(table, rowId, use.statement);
    return record->m_pendingDelete ? none : record;
}

StoreResult<QList<std::shared_ptr<StoredRecord>>> ModelContext::fetchRecords(const FetchPlan &plan)
{
    auto found = fetchTable(plan);
    if (!found)
        return found.error();
    Table *table = found.value();
    noteDataVersion();

    const bool merge = plan.includePendingChanges && table->pending > 0;
    QList<std::shared_ptr<StoredRecord>> results;
    bool placed = false;
    auto stepped = stepRows(
        plan, !merge, {},
        [&](qsizetype n) {
            results.resize(n);
            table->identityMap.reserve(std::max(table->identityMap.size(), n));
            placed = true;
        },
        [&](qsizetype position, qint64 rowId, sqlite3_stmt *query) {
            // A row the next save clears away is not built at all.
            if (merge && clearedAway(*table, rowId))
                return;
            std::shared_ptr<StoredRecord> record = materialize(*table, rowId, query);
            if (merge) {
                if (record->m_pendingDelete)
                    return;
                if (record->m_changed && plan.predicate && !plan.predicate->evaluate(*record))
                    return;
            }
            if (placed)
                results[position] = std::move(record);
            else
                results.append(std::move(record));
        });
    if (!stepped)
        return stepped.error();
    if (placed)
        results.removeIf([](const std::shared_ptr<StoredRecord> &record) { return !record; });
    if (!merge)
        return results;

    // Unsaved state: changed records that now match, and inserted ones.
    QSet<const StoredRecord *> present;
    for (const auto &record : std::as_const(results))
        present.insert(record.get());
    for (const Changed &entry : std::as_const(m_changed)) {
        StoredRecord *record = entry.record.get();
        if (&record->recordSchema() != plan.type || record->m_pendingDelete || present.contains(record))
            continue;
        if (!plan.predicate || plan.predicate->evaluate(*record))
            results.append(entry.record);
    }
    QHash<const StoredRecord *, qsizetype> insertionOrder;
    for (const auto &record : m_inserted) {
        if (&record->recordSchema() != plan.type)
            continue;
        if (!plan.predicate || plan.predicate->evaluate(*record)) {
            insertionOrder.insert(record.get(), insertionOrder.size());
            results.append(record);
        }
    }
    // Same order as the SQL: the sort terms, then the row (unsaved records last).
    const bool rowsReversed = !plan.sort.empty() && plan.sort.back().reverse;
    std::stable_sort(results.begin(), results.end(),
                     [&](const std::shared_ptr<StoredRecord> &a, const std::shared_ptr<StoredRecord> &b) {
                         for (const SortTerm &term : plan.sort) {
                             int c = term.compare(*a, *b);
                             if (term.reverse)
                                 c = -c;
                             if (c != 0)
                                 return c < 0;
                         }
                         // Unsaved records count as rows after every stored one.
                         auto rowLess = [&](const StoredRecord &x, const StoredRecord &y) {
                             const bool xi = x.m_state == RecordState::inserted;
                             const bool yi = y.m_state == RecordState::inserted;
                             if (xi != yi)
                                 return yi;
                             if (xi)
                                 return insertionOrder.value(&x) < insertionOrder.value(&y);
                             return x.m_identifier.rowId() < y.m_identifier.rowId();
                         };
                         return rowsReversed ? rowLess(*b, *a) : rowLess(*a, *b);
                     });
    const qint64 offset = std::max<qint64>(0, plan.offset);
    if (offset > 0)
        results.remove(0, std::min<qsizetype>(results.size(), offset));
    if (plan.limit && results.size() > std::max<qint64>(0, *plan.limit))
        results.resize(std::max<qint64>(0, *plan.limit));
    return results;
}

StoreResult<qint64> ModelContext::countRecords(const FetchPlan &plan)
{
    auto found = fetchTable(plan);
    if (!found)
        return found.error();
    const Table *table = found.value();
    if (plan.includePendingChanges && table->pending > 0) {
        auto records = fetchRecords(plan);
        if (!records)
            return records.error();
        return qint64(records.value().size());
    }
    QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + ModelContextSql::quoted(plan.type->entityName());
    QVariantList binds;
    if (plan.predicate) {
        sql += QStringLiteral(" WHERE ");
        plan.predicate->appendSql(sql, binds);
    }
    StoreError error;
    StatementUse use;
    if (!prepare(sql, binds, use, error))
        return error;
    sqlite3_stmt *query = use.statement;
    if (sqlite3_step(query) != SQLITE_ROW)
        return lastError(StoreError::Kind::fetchFailed);
    qint64 count = sqlite3_column_int64(query, 0);
    count = std::max<qint64>(0, count - std::max<qint64>(0, plan.offset));
    if (plan.limit)
        count = std::min(count, std::max<qint64>(0, *plan.limit));
    return count;
}
