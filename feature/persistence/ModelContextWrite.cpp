// Writing a save's rows inside its transaction: deletions, changed fields, inserts in
// batches under row ids known beforehand, and insertRows()' rows.

#include "persistence/ModelContextSql.h"
#include "persistence/LargeSave.h"

#include "core/ThreadCheck.h"

#include <QScopeGuard>

#include <algorithm>
#include <limits>
#include <optional>


namespace {

// Rows one INSERT statement writes during a large save: the statement's own cost (its
// start, the AUTOINCREMENT counter, its end) is paid once for so many rows.
constexpr int insertBatchRows = 64;

// The indexes of `table` as made (their CREATE statements), dropped when the table holds no
// row; none when it does. In the caller's transaction, so a rollback brings them back.
std::optional<std::vector<QByteArray>> dropIndexesOfEmptyTable(sqlite3 *db, const QString &table)
{
    std::vector<QByteArray> made;
    std::vector<QByteArray> names;
    const QByteArray name = table.toUtf8();
    sqlite3_stmt *statement = nullptr;
    const QByteArray empty = "SELECT NOT EXISTS (SELECT 1 FROM " + ModelContextSql::quoted(table).toUtf8() + ")";
    if (sqlite3_prepare_v2(db, empty.constData(), int(empty.size()), &statement, nullptr) != SQLITE_OK
        || sqlite3_step(statement) != SQLITE_ROW) {
        ModelContextSql::finalize(statement);
        return std::nullopt;
    }
    const bool isEmpty = sqlite3_column_int(statement, 0) != 0;
    ModelContextSql::finalize(statement);
    if (!isEmpty)
        return made;
    if (sqlite3_prepare_v2(db, "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND sql IS NOT NULL",
                           -1, &statement, nullptr)
        != SQLITE_OK)
        return std::nullopt;
    sqlite3_bind_text(statement, 1, name.constData(), int(name.size()), SQLITE_STATIC);
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        names.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        made.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(statement, 1)));
    }
    ModelContextSql::finalize(statement);
    if (step != SQLITE_DONE)
        return std::nullopt;
    for (const QByteArray &index : names) {
        const QByteArray drop = "DROP INDEX " + ModelContextSql::quoted(QString::fromUtf8(index)).toUtf8();
        if (sqlite3_exec(db, drop.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return std::nullopt;
    }
    return made;
}

}  // namespace

StoreResult<void> ModelContext::writePending(std::vector<qint64> &insertedRowIds)
{
    auto prepare = [&](sqlite3_stmt *&slot, const QString &sql) {
        if (slot)
            return true;
        const QByteArray utf8 = sql.toUtf8();
        return sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &slot,
                                  nullptr)
               == SQLITE_OK;
    };
    auto run = [&](sqlite3_stmt *st) {
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        return rc == SQLITE_DONE;
    };
    for (const auto &record : std::as_const(m_deleted)) {
        Table &table = *tableFor(record->recordSchema());
        if (!prepare(table.deleteStatement, QStringLiteral("DELETE FROM ") + ModelContextSql::quoted(table.type->entityName())
                                                + QStringLiteral(" WHERE rowid = ?")))
            return lastError(StoreError::Kind::saveFailed);
        sqlite3_bind_int64(table.deleteStatement, 1, record->m_identifier.rowId());
        if (!run(table.deleteStatement))
            return lastError(StoreError::Kind::saveFailed);
    }
    if (auto cleared = writeClears(); !cleared)
        return cleared;
    for (const Changed &entry : std::as_const(m_changed)) {
        StoredRecord &record = *entry.record;
        if (record.m_pendingDelete)
            continue;
        Table &table = *tableFor(record.recordSchema());
        const RecordSchema &type = *table.type;
        // Only the fields this context changed: another connection may have written the
        // others since the record was loaded.
        Q_ASSERT_X(type.fieldCount() <= 64, "ModelContext", "the changed-field mask has 64 bits");
        quint64 mask = 0;
        for (const FieldDescriptor &field : type.fields()) {
            if (!ModelContextSql::sameSqlValue(field.sqlValue(record), entry.storedValues.at(field.index)))
                mask |= quint64(1) << field.index;
        }
        if (mask == 0)
            continue;
        sqlite3_stmt *&update = table.updateStatements[mask];
        if (!update) {
            QString sql = QStringLiteral("UPDATE ") + ModelContextSql::quoted(type.entityName()) + QStringLiteral(" SET ");
            bool first = true;
            for (const FieldDescriptor &field : type.fields()) {
                if (!(mask & (quint64(1) << field.index)))
                    continue;
                sql += (first ? QString() : QStringLiteral(", ")) + ModelContextSql::quoted(field.name) + QStringLiteral(" = ?");
                first = false;
            }
            sql += QStringLiteral(" WHERE rowid = ?");
            if (!prepare(update, sql))
                return lastError(StoreError::Kind::saveFailed);
        }
        int position = 0;
        for (const FieldDescriptor &field : type.fields()) {
            if (mask & (quint64(1) << field.index))
                field.bindColumn(record, update, ++position, m_boundTexts);
        }
        sqlite3_bind_int64(update, position + 1, record.m_identifier.rowId());
        const bool updated = run(update);
        m_boundTexts.clear();
        if (!updated)
            return lastError(StoreError::Kind::saveFailed);
        // The row is gone (deleted by another connection): the change has nowhere to go.
        if (sqlite3_changes(m_db) != 1)
            return StoreError(StoreError::Kind::saveFailed,
                              type.entityName() + QStringLiteral(" record no longer in the store"));
    }
    // Runs of records of one table, each with the row ids after the largest the table has
    // had: the ids SQLite would choose, known before the rows are written, so that many
    // rows go in one statement.
    insertedRowIds.reserve(m_inserted.size());
    std::unordered_map<const Table *, qint64> lastRowIds;
    for (size_t begin = 0; begin < m_inserted.size();) {
        Table &table = *tableFor(m_inserted[begin]->recordSchema());
        size_t end = begin + 1;
        while (end < m_inserted.size() && &m_inserted[end]->recordSchema() == table.type)
            ++end;
        auto last = lastRowIds.find(&table);
        if (last == lastRowIds.end()) {
            auto found = lastRowIdEver(table);
            if (!found)
                return found.error();
            last = lastRowIds.emplace(&table, found.value()).first;
        }
        if (auto written = writeInserts(table, begin, end, last->second, insertedRowIds); !written)
            return written;
        last->second += qint64(end - begin);
        begin = end;
    }
    return {};
}

StoreResult<qint64> ModelContext::lastRowIdEver(const Table &table)
{
    StoreError error;
    qint64 last = 0;
    {
        StatementUse use;
        if (!prepare(QStringLiteral("SELECT max(rowid) FROM ") + ModelContextSql::quoted(table.type->entityName()), {}, use, error))
            return StoreError(StoreError::Kind::saveFailed, error.cause(), error.detail(), error.storePath());
        if (sqlite3_step(use.statement) != SQLITE_ROW)
            return lastError(StoreError::Kind::saveFailed);
        last = sqlite3_column_int64(use.statement, 0);
    }
    // The AUTOINCREMENT counter remembers rows deleted since; SQLite keeps the counters
    // in a table that exists once a table with AUTOINCREMENT does.
    sqlite3_stmt *counter = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT seq FROM sqlite_sequence WHERE name = ?", -1, &counter, nullptr)
        != SQLITE_OK) {
        const bool noCounters = qstrncmp(sqlite3_errmsg(m_db), "no such table", 13) == 0;
        ModelContextSql::finalize(counter);
        if (noCounters)
            return last;
        return lastError(StoreError::Kind::saveFailed);
    }
    const QByteArray name = table.type->entityName().toUtf8();
    sqlite3_bind_text(counter, 1, name.constData(), int(name.size()), SQLITE_STATIC);
    const int step = sqlite3_step(counter);
    if (step == SQLITE_ROW)
        last = std::max(last, qint64(sqlite3_column_int64(counter, 0)));
    ModelContextSql::finalize(counter);
    if (step != SQLITE_ROW && step != SQLITE_DONE)
        return lastError(StoreError::Kind::saveFailed);
    return last;
}

StoreResult<void> ModelContext::writeInserts(Table &table, size_t begin, size_t end, qint64 lastRowId,
                                             std::vector<qint64> &insertedRowIds)
{
    return writeInsertRows(
        table, end - begin, lastRowId, [&](size_t k) -> const StoredRecord & { return *m_inserted[begin + k]; },
        insertedRowIds);
}

StoreResult<void> ModelContext::writeInsertRows(Table &table, size_t count, qint64 lastRowId,
                                                const std::function<const StoredRecord &(size_t k)> &rowAt,
                                                std::vector<qint64> &insertedRowIds)
{
    const RecordSchema &type = *table.type;
    const int fieldCount = type.fieldCount();
    if (lastRowId > std::numeric_limits<qint64>::max() - qint64(count))
        return StoreError(StoreError::Kind::saveFailed, type.entityName() + QStringLiteral(" has no row id left"));
    auto prepared = [&](sqlite3_stmt *&slot, int rows) {
        if (slot)
            return true;
        QString row = QStringLiteral("(?");
        for (int i = 0; i < fieldCount; ++i)
            row += QStringLiteral(", ?");
        row += QLatin1Char(')');
        // OR FAIL: a failing row ends the save, which rolls the whole transaction back, so
        // SQLite need not journal each statement to undo it alone (for a statement of many
        // rows that journal costs more than the rows).
        QString sql = QStringLiteral("INSERT OR FAIL INTO ") + ModelContextSql::quoted(type.entityName()) + QStringLiteral(" (rowid, ")
                      + ModelContextSql::columnList(type) + QStringLiteral(") VALUES ") + row;
        for (int r = 1; r < rows; ++r)
            sql += QStringLiteral(", ") + row;
        const QByteArray utf8 = sql.toUtf8();
        return sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &slot,
                                  nullptr)
               == SQLITE_OK;
    };
    qint64 rowId = lastRowId;
    auto bindRow = [&](sqlite3_stmt *statement, int row, const StoredRecord &record) {
        const int first = row * (fieldCount + 1) + 1;
        sqlite3_bind_int64(statement, first, ++rowId);
        for (int i = 0; i < fieldCount; ++i)
            type.field(i).bindColumn(record, statement, first + 1 + i, m_boundTexts);
        insertedRowIds.push_back(rowId);
    };
    auto run = [&](sqlite3_stmt *statement) {
        const int rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        m_boundTexts.clear();
        return rc == SQLITE_DONE;
    };
    // Every parameter is bound again for the next run; the texts of the last are let go.
    auto unbind = qScopeGuard([&] {
        for (sqlite3_stmt *statement : {table.batchInsertStatement, table.insertStatement}) {
            if (statement)
                sqlite3_clear_bindings(statement);
        }
        m_boundTexts.clear();
    });
    size_t next = 0;
    if (count - next >= size_t(insertBatchRows)) {
        if (!prepared(table.batchInsertStatement, insertBatchRows))
            return lastError(StoreError::Kind::saveFailed);
        for (; count - next >= size_t(insertBatchRows); next += insertBatchRows) {
            for (int r = 0; r < insertBatchRows; ++r)
                bindRow(table.batchInsertStatement, r, rowAt(next + size_t(r)));
            if (!run(table.batchInsertStatement))
                return lastError(StoreError::Kind::saveFailed);
        }
    }
    if (next < count && !prepared(table.insertStatement, 1))
        return lastError(StoreError::Kind::saveFailed);
    for (; next < count; ++next) {
        bindRow(table.insertStatement, 0, rowAt(next));
        if (!run(table.insertStatement))
            return lastError(StoreError::Kind::saveFailed);
    }
    return {};
}

StoreResult<void> ModelContext::writeRows(const RecordSchema &type, size_t count, const RowFill &fill)
{
    assertOwnThread(this, "ModelContext");
    if (!m_inWriteWork)
        return StoreError(StoreError::Kind::saveFailed, QStringLiteral("rows written outside a save"));
    Table *table = tableFor(type);
    if (!table)
        return StoreError(StoreError::Kind::saveFailed,
                          type.entityName() + QStringLiteral(" is not in the container's schema"));
    // The clear is written after the work and would take these rows with it.
    if (table->clearing)
        return StoreError(StoreError::Kind::saveFailed,
                          type.entityName() + QStringLiteral(" is emptied by the same save"));
    if (count == 0)
        return {};
    auto last = lastRowIdEver(*table);
    if (!last)
        return last.error();
    // One scratch record per row of a statement: a text that is not ASCII is bound from
    // the record itself, so it must stay until the statement has stepped.
    std::vector<std::shared_ptr<StoredRecord>> scratch(std::min(count, size_t(insertBatchRows)));
    for (std::shared_ptr<StoredRecord> &record : scratch)
        record = type.makeBlank();
    auto written = std::find_if(m_writtenRows.begin(), m_writtenRows.end(),
                                [&](const auto &entry) { return entry.first == &type; });
    if (written == m_writtenRows.end())
        written = m_writtenRows.insert(m_writtenRows.end(), {&type, {}});
    std::vector<qint64> &rowIds = written->second;
    rowIds.reserve(rowIds.size() + count);
    // Many rows into an empty table go in first, its indexes are made from them after.
    std::vector<QByteArray> indexes;
    if (count >= largeSaveIndexesAfterRows) {
        auto dropped = dropIndexesOfEmptyTable(m_db, type.entityName());
        if (!dropped)
            return lastError(StoreError::Kind::saveFailed);
        indexes = std::move(*dropped);
    }
    auto inserted = writeInsertRows(
        *table, count, last.value(),
        [&](size_t k) -> const StoredRecord & {
            StoredRecord &record = *scratch[k % scratch.size()];
            fill(k, record);
            return record;
        },
        rowIds);
    if (!inserted)
        return inserted;
    scratch.clear();
    // The same definitions: a failure here fails the save, whose rollback brings back the
    // indexes as they were.
    for (const QByteArray &index : indexes) {
        if (sqlite3_exec(m_db, index.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return lastError(StoreError::Kind::saveFailed);
    }
    return {};
}

void ModelContext::discardWrittenRows()
{
    const auto written = std::move(m_writtenRows);
    m_writtenRows.clear();
    for (const auto &[type, rowIds] : written) {
        Table *table = tableFor(*type);
        if (!table || table->identityMap.isEmpty())
            continue;
        for (qint64 rowId : rowIds) {
            const auto found = table->identityMap.constFind(rowId);
            if (found == table->identityMap.cend())
                continue;
            if (const std::shared_ptr<StoredRecord> record = found->lock()) {
                m_changed.remove(record.get());
                m_deleted.remove(record.get());
                record->m_changed = false;
                record->m_pendingDelete = false;
                record->m_context = nullptr;
                record->m_state = RecordState::new_;
                record->m_identifier = PersistentIdentifier::temporary(type->entityName());
            }
            table->identityMap.erase(found);
        }
    }
}
