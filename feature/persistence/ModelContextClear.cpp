// deleteAll() without predicate: the table is emptied by one statement in the save's
// transaction instead of reading every row and deleting it by rowid. The records this
// context already holds are marked as delete_() marks them, so callers holding one see
// the same states, and a failed save gives them back.

#include "persistence/ModelContext.h"

#include "core/ThreadCheck.h"
#include "persistence/RecordSchema.h"

#include <sqlite3.h>

#include <algorithm>

StoreResult<void> ModelContext::deleteEvery(const RecordSchema &type)
{
    assertOwnThread(this, "ModelContext");
    if (!m_valid)
        return StoreError(StoreError::Kind::fetchFailed, QStringLiteral("store not open"));
    Table *table = tableFor(type);
    if (!table)
        return StoreError(StoreError::Kind::fetchFailed,
                          type.entityName() + QStringLiteral(" is not in the container's schema"));

    // Unsaved inserts just leave, as with delete_().
    const auto leaves = [&](const std::shared_ptr<StoredRecord> &record) {
        if (&record->recordSchema() != &type)
            return false;
        record->m_context = nullptr;
        record->m_state = RecordState::new_;
        --table->pending;
        return true;
    };
    m_inserted.erase(std::remove_if(m_inserted.begin(), m_inserted.end(), leaves), m_inserted.end());

    for (const std::weak_ptr<StoredRecord> &weak : std::as_const(table->identityMap)) {
        if (auto record = weak.lock(); record && record->m_state == RecordState::saved)
            record->m_pendingDelete = true;
    }
    if (!table->clearing)
        ++table->pending;
    table->clearing = true;
    table->keptRows.clear();
    return {};
}

bool ModelContext::clearsPending() const
{
    return std::any_of(m_tables.cbegin(), m_tables.cend(), [](const auto &entry) { return entry.second.clearing; });
}

void ModelContext::keepRow(Table &table, const StoredRecord &record)
{
    if (table.clearing)
        table.keptRows.insert(record.m_identifier.rowId());
}

StoreResult<void> ModelContext::writeClears()
{
    for (auto &[type, table] : m_tables) {
        if (!table.clearing)
            continue;
        QString sql = QStringLiteral("DELETE FROM \"") + type->entityName() + QLatin1Char('"');
        // The rows to keep go as one bound JSON array of rowids.
        QByteArray kept;
        if (!table.keptRows.isEmpty()) {
            sql += QStringLiteral(" WHERE rowid NOT IN (SELECT value FROM json_each(?))");
            kept = "[";
            for (qint64 rowId : std::as_const(table.keptRows)) {
                if (kept.size() > 1)
                    kept += ',';
                kept += QByteArray::number(rowId);
            }
            kept += ']';
        }
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &statement, nullptr) != SQLITE_OK) {
            const StoreError error = lastError(StoreError::Kind::saveFailed);
            sqlite3_finalize(statement);
            return error;
        }
        if (!kept.isEmpty())
            sqlite3_bind_text(statement, 1, kept.constData(), int(kept.size()), SQLITE_TRANSIENT);
        const int step = sqlite3_step(statement);
        // Read before finalising, which may reset the message.
        const StoreError error = lastError(StoreError::Kind::saveFailed);
        sqlite3_finalize(statement);
        if (step != SQLITE_DONE)
            return error;
    }
    return {};
}

void ModelContext::settleClears()
{
    for (auto &[type, table] : m_tables) {
        if (!table.clearing)
            continue;
        for (auto it = table.identityMap.begin(); it != table.identityMap.end();) {
            if (table.keptRows.contains(it.key())) {
                ++it;
                continue;
            }
            if (auto record = it->lock(); record && record->m_state == RecordState::saved) {
                record->m_pendingDelete = false;
                record->m_state = RecordState::deleted;
                record->m_context = nullptr;
            }
            it = table.identityMap.erase(it);
        }
        table.clearing = false;
        table.keptRows.clear();
    }
}

void ModelContext::discardClears()
{
    for (auto &[type, table] : m_tables) {
        if (!table.clearing)
            continue;
        for (const std::weak_ptr<StoredRecord> &weak : std::as_const(table.identityMap)) {
            if (auto record = weak.lock())
                record->m_pendingDelete = false;
        }
        table.clearing = false;
        table.keptRows.clear();
    }
}
