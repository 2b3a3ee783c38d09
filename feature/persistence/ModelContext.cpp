#include "persistence/ModelContext.h"

#include "core/ThreadCheck.h"
#include "persistence/RecordSchema.h"

#include <QSet>
#include <QThreadPool>

#include <sqlite3.h>

#include <QScopeGuard>

#include <algorithm>
#include <limits>

#include <sys/mman.h>

namespace {

// Rows one INSERT statement writes during a large save: the statement's own cost (its
// start, the AUTOINCREMENT counter, its end) is paid once for so many rows.
constexpr int insertBatchRows = 64;

bool sameSqlValue(const QVariant &a, const QVariant &b)
{
    const bool an = a.isNull();
    const bool bn = b.isNull();
    if (an || bn)
        return an == bn;
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString() == b.toString();
    if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double)
        return a.toDouble() == b.toDouble();
    return a.toLongLong() == b.toLongLong();
}

QString quoted(const QString &identifier)
{
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

QString columnList(const RecordSchema &type)
{
    QString out;
    for (const FieldDescriptor &field : type.fields()) {
        if (!out.isEmpty())
            out += QStringLiteral(", ");
        out += quoted(field.name);
    }
    return out;
}

// The columns of `fields` (ascending field indices), every column when empty.
QString columnList(const RecordSchema &type, const std::vector<int> &fields)
{
    if (fields.empty())
        return columnList(type);
    QString out;
    for (int index : fields) {
        if (!out.isEmpty())
            out += QStringLiteral(", ");
        out += quoted(type.field(index).name);
    }
    return out;
}

void finalize(sqlite3_stmt *&statement)
{
    if (statement)
        sqlite3_finalize(statement);
    statement = nullptr;
}

}  // namespace

// Resets a statement when the scope ends, so it holds no read lock between uses; a
// private one is finalised.
struct ModelContext::StatementUse
{
    sqlite3_stmt *statement = nullptr;
    bool owned = false;
    ~StatementUse()
    {
        if (owned) {
            sqlite3_finalize(statement);
        } else if (statement) {
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
        }
    }
};

ModelContext::ModelContext(ModelContainer &container)
    : m_container(&container), m_ownsConnection(true)
{
    auto connection = container.openConnection();
    if (connection) {
        m_connectionName = connection.value();
        m_db = ModelContainer::handleOf(m_connectionName);
    }
    attach();
}

ModelContext::ModelContext(ModelContainer &container, QString connectionName, bool ownsConnection)
    : m_container(&container), m_connectionName(std::move(connectionName)), m_ownsConnection(ownsConnection),
      m_db(ModelContainer::handleOf(m_connectionName))
{
    attach();
}

void ModelContext::attach()
{
    m_valid = m_db != nullptr;
    for (const RecordSchema *type : m_container->schema().types()) {
        Table &table = m_tables[type];
        table.type = type;
        table.scope = PersistentIdentifier::scope(m_container->storeIdentifier(), type->entityName());
    }
    connect(&m_pollTimer, &QTimer::timeout, this, &ModelContext::checkForRemoteChanges);
    if (m_valid)
        noteDataVersion();
    QMutexLocker lock(&m_container->m_contextsMutex);
    m_container->m_contexts.push_back(this);
}

void ModelContext::tellSiblings(bool committed)
{
    // Under the lock: a context on another thread cannot be destroyed meanwhile.
    QMutexLocker lock(&m_container->m_contextsMutex);
    for (ModelContext *other : m_container->m_contexts) {
        if (other == this)
            continue;
        if (other->thread() == thread()) {
            if (committed)
                other->noteLocalCommit();
            else
                other->noteDataVersion();
        } else if (committed) {
            QMetaObject::invokeMethod(other, &ModelContext::noteLocalCommit, Qt::QueuedConnection);
        }
    }
}

void ModelContext::noteLocalCommit()
{
    if (!m_valid)
        return;
    bool ok = false;
    const qint64 version = readDataVersion(&ok);
    if (!ok)
        return;
    if (m_dataVersion >= 0 && version != m_dataVersion) {
        ++m_generation;
        QMetaObject::invokeMethod(this, &ModelContext::localChange, Qt::QueuedConnection);
    }
    m_dataVersion = version;
}

ModelContext::~ModelContext()
{
    {
        QMutexLocker lock(&m_container->m_contextsMutex);
        auto &contexts = m_container->m_contexts;
        contexts.erase(std::remove(contexts.begin(), contexts.end(), this), contexts.end());
    }
    m_pollTimer.stop();
    discardClears();
    // Records outlive their context as detached objects.
    for (auto &[type, table] : m_tables) {
        for (const std::weak_ptr<StoredRecord> &weak : std::as_const(table.identityMap)) {
            if (auto record = weak.lock())
                record->m_context = nullptr;
        }
        finalize(table.insertStatement);
        finalize(table.batchInsertStatement);
        for (sqlite3_stmt *&update : table.updateStatements)
            finalize(update);
        table.updateStatements.clear();
        finalize(table.deleteStatement);
    }
    for (const auto &record : m_inserted) {
        record->m_context = nullptr;
        record->m_state = RecordState::new_;
    }
    for (auto it = m_changed.begin(); it != m_changed.end(); ++it) {
        it->record->m_context = nullptr;
        it->record->m_changed = false;
    }
    for (const auto &record : std::as_const(m_deleted)) {
        record->m_context = nullptr;
        record->m_pendingDelete = false;
    }
    for (sqlite3_stmt *&cached : m_statements)
        finalize(cached);
    m_statements.clear();
    if (m_ownsConnection && !m_connectionName.isEmpty())
        ModelContainer::closeConnection(m_connectionName);
}

StoreError ModelContext::lastError(StoreError::Kind kind) const
{
    if (!m_db)
        return StoreError(kind, StoreError::Cause::other, QStringLiteral("store not open"), m_container->storePath());
    const int code = sqlite3_extended_errcode(m_db);
    StoreError::Cause cause = StoreError::causeOfSqliteCode(code);
    // A log or journal that cannot grow on a full disk fails as an I/O error.
    if (cause == StoreError::Cause::other && ((code & 0xff) == SQLITE_IOERR || (code & 0xff) == SQLITE_CANTOPEN)
        && !m_container->storePath().isEmpty() && ModelContainer::hasNoRoomBeside(m_container->storePath()))
        cause = StoreError::Cause::diskFull;
    return StoreError(kind, cause, QString::fromUtf8(sqlite3_errmsg(m_db)), m_container->storePath());
}

bool ModelContext::execute(const char *sql)
{
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool ModelContext::prepare(const QString &sql, const QVariantList &binds, StatementUse &use, StoreError &error)
{
    use.owned = false;
    use.statement = m_statements.value(sql);
    if (!use.statement || sqlite3_stmt_busy(use.statement)) {
        sqlite3_stmt *cached = use.statement;
        use.statement = nullptr;
        sqlite3_stmt *prepared = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &prepared, nullptr)
            != SQLITE_OK) {
            error = lastError(StoreError::Kind::fetchFailed);
            finalize(prepared);
            return false;
        }
        use.statement = prepared;
        if (cached) {
            // The cached one is still stepping (a fetch from inside an observer): use a private one.
            use.owned = true;
        } else {
            // Predicates with lists of different lengths make new texts; keep the cache small.
            // A statement still stepping belongs to a fetch further up the stack: keep it.
            if (m_statements.size() >= 64) {
                for (auto it = m_statements.begin(); it != m_statements.end();) {
                    if (sqlite3_stmt_busy(*it)) {
                        ++it;
                        continue;
                    }
                    finalize(*it);
                    it = m_statements.erase(it);
                }
            }
            m_statements.insert(sql, prepared);
        }
    }
    for (int i = 0; i < binds.size(); ++i)
        StoredValueCodec::bind(use.statement, i + 1, binds.at(i));
    return true;
}

qint64 ModelContext::readDataVersion(bool *ok)
{
    StoreError error;
    StatementUse use;
    *ok = false;
    if (!prepare(QStringLiteral("PRAGMA data_version"), {}, use, error))
        return 0;
    sqlite3_stmt *st = use.statement;
    if (sqlite3_step(st) != SQLITE_ROW)
        return 0;
    *ok = true;
    return sqlite3_column_int64(st, 0);
}

ModelContext::Table *ModelContext::tableFor(const RecordSchema &type)
{
    auto it = m_tables.find(&type);
    return it == m_tables.end() ? nullptr : &it->second;
}

void ModelContext::insert(const std::shared_ptr<StoredRecord> &record)
{
    assertOwnThread(this, "ModelContext");
    if (!record)
        return;
    Table *table = tableFor(record->recordSchema());
    if (!table) {
        qWarning("ModelContext::insert: %s is not in this container's schema",
                 qPrintable(record->recordSchema().entityName()));
        return;
    }
    if (record->m_context == this) {
        if (record->m_pendingDelete) {
            record->m_pendingDelete = false;
            if (m_deleted.remove(record.get()))
                --table->pending;
            keepRow(*table, *record);
        }
        return;
    }
    if (record->m_context) {
        qWarning("ModelContext::insert: the record belongs to another context");
        return;
    }
    // A record whose row was deleted becomes a new row.
    if (record->m_state == RecordState::deleted)
        record->m_identifier = PersistentIdentifier::temporary(record->recordSchema().entityName());
    record->m_context = this;
    record->m_state = RecordState::inserted;
    m_inserted.push_back(record);
    ++table->pending;
}

void ModelContext::delete_(const std::shared_ptr<StoredRecord> &record)
{
    assertOwnThread(this, "ModelContext");
    if (!record || record->m_context != this)
        return;
    Table *table = tableFor(record->recordSchema());
    if (record->m_state == RecordState::inserted) {
        auto it = std::find(m_inserted.begin(), m_inserted.end(), record);
        if (it != m_inserted.end())
            m_inserted.erase(it);
        record->m_context = nullptr;
        record->m_state = RecordState::new_;
        --table->pending;
        return;
    }
    if (record->m_state != RecordState::saved || record->m_pendingDelete)
        return;
    record->m_pendingDelete = true;
    m_deleted.insert(record.get(), record);
    ++table->pending;
}

bool ModelContext::hasChanges() const
{
    return !m_inserted.empty() || !m_changed.isEmpty() || !m_deleted.isEmpty() || clearsPending()
           || !m_writtenRows.empty();
}

void ModelContext::recordWillChange(StoredRecord &record)
{
    if (record.m_changed || record.m_state != RecordState::saved)
        return;
    const RecordSchema &type = record.recordSchema();
    Changed changed;
    changed.record = record.shared_from_this();
    changed.storedValues.reserve(type.fieldCount());
    for (const FieldDescriptor &field : type.fields())
        changed.storedValues.append(field.sqlValue(record));
    record.m_changed = true;
    m_changed.insert(&record, std::move(changed));
    if (Table *table = tableFor(type))
        ++table->pending;
}

void ModelContext::loadAndAnnounce(StoredRecord &record, const QVariantList &values)
{
    const RecordSchema &type = record.recordSchema();
    std::vector<int> loaded;
    for (const FieldDescriptor &field : type.fields()) {
        const QVariant &stored = values.at(field.index);
        if (sameSqlValue(field.sqlValue(record), stored))
            continue;
        field.load(record, stored);
        loaded.push_back(field.index);
    }
    if (!record.m_registrar || loaded.empty())
        return;
    // Keeps the record alive should an observer drop the last reference.
    const std::shared_ptr<StoredRecord> keep = record.shared_from_this();
    for (int index : loaded) {
        record.m_registrar->announce(record, index, ObservationPhase::willChange);
        record.m_registrar->announce(record, index, ObservationPhase::didChange);
    }
}

void ModelContext::discardPending()
{
    // Settle the bookkeeping before any observer runs: one that fetches, inserts or saves
    // from a notification below must find the context already rolled back.
    for (const auto &record : m_inserted) {
        record->m_context = nullptr;
        record->m_state = RecordState::new_;
    }
    m_inserted.clear();
    const auto changed = std::move(m_changed);
    m_changed.clear();
    for (const auto &record : std::as_const(m_deleted))
        record->m_pendingDelete = false;
    m_deleted.clear();
    discardClears();
    for (auto &[type, table] : m_tables)
        table.pending = 0;
    for (const Changed &entry : changed)
        entry.record->m_changed = false;
    for (const Changed &entry : changed)
        loadAndAnnounce(*entry.record, entry.storedValues);
}

void ModelContext::rollback()
{
    assertOwnThread(this, "ModelContext");
    discardPending();
}

void ModelContext::noteDataVersion()
{
    bool ok = false;
    const qint64 version = readDataVersion(&ok);
    if (!ok)
        return;
    if (m_dataVersion >= 0 && version != m_dataVersion) {
        ++m_generation;
        // Tell listeners even when the change was noticed by a fetch rather than the poll;
        // queued so that no store is re-entered in the middle of a read.
        QMetaObject::invokeMethod(this, &ModelContext::remoteChange, Qt::QueuedConnection);
    }
    m_dataVersion = version;
}

bool ModelContext::checkForRemoteChanges()
{
    if (!m_valid)
        return false;
    bool ok = false;
    const qint64 version = readDataVersion(&ok);
    if (!ok)
        return false;
    const bool changed = m_dataVersion >= 0 && version != m_dataVersion;
    m_dataVersion = version;
    if (changed) {
        ++m_generation;
        Q_EMIT remoteChange();
    }
    return changed;
}

void ModelContext::limitPageCache(int kibibytes)
{
    assertOwnThread(this, "ModelContext");
    if (!m_valid)
        return;
    // Negative: a size in KiB rather than a count of pages.
    const QByteArray sql = "PRAGMA cache_size = -" + QByteArray::number(std::max(kibibytes, 1));
    sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr);
}

bool ModelContext::othersCommittedSinceSave()
{
    assertOwnThread(this, "ModelContext");
    if (!m_valid || m_savedDataVersion < 0)
        return true;
    bool ok = false;
    const qint64 version = readDataVersion(&ok);
    return !ok || version != m_savedDataVersion;
}

std::optional<qint64> ModelContext::dataVersion()
{
    assertOwnThread(this, "ModelContext");
    if (!m_valid)
        return std::nullopt;
    bool ok = false;
    const qint64 version = readDataVersion(&ok);
    return ok ? std::optional(version) : std::nullopt;
}

void ModelContext::setRemoteChangePollInterval(int msec)
{
    if (msec <= 0) {
        m_pollTimer.stop();
        return;
    }
    m_pollTimer.start(msec);
}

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

StoreResult<void> ModelContext::stepRows(const FetchPlan &plan, bool limited, const std::vector<int> &fields,
                                         const std::function<void(qsizetype)> &sized, const RowVisitor &visit)
{
    const QString table = quoted(plan.type->entityName());
    const QString select =
        QStringLiteral("SELECT rowid, ") + columnList(*plan.type, fields) + QStringLiteral(" FROM ") + table;
    // Equal keys come in row order, reversed with a reverse last term, so that an index
    // on the sorted field serves the whole ORDER BY in either direction.
    const bool rowsReversed = !plan.sort.empty() && plan.sort.back().reverse;
    QString order = QStringLiteral(" ORDER BY ");
    for (const SortTerm &term : plan.sort)
        order += term.sql + QStringLiteral(", ");
    order += rowsReversed ? QStringLiteral("rowid DESC") : QStringLiteral("rowid");
    const bool paged = limited && (plan.limit || plan.offset > 0);
    // A whole table in a sorted order: the rows are read in table order and each is placed
    // by the sorted list of row ids, which the index alone gives; reading them in index
    // order would cost one table lookup per row.
    if (!plan.predicate && !paged && !plan.sort.empty())
        return stepTableInOrder(select, QStringLiteral("SELECT rowid FROM ") + table + order, sized, visit);

    QString sql = select;
    QVariantList binds;
    if (plan.predicate) {
        sql += QStringLiteral(" WHERE ");
        plan.predicate->appendSql(sql, binds);
    }
    sql += order;
    if (paged) {
        sql += QStringLiteral(" LIMIT ? OFFSET ?");
        binds.append(qlonglong(plan.limit ? std::max<qint64>(0, *plan.limit) : -1));
        binds.append(qlonglong(std::max<qint64>(0, plan.offset)));
    }
    StoreError error;
    StatementUse use;
    if (!prepare(sql, binds, use, error))
        return error;
    sqlite3_stmt *query = use.statement;
    qsizetype position = 0;
    int step;
    while ((step = sqlite3_step(query)) == SQLITE_ROW)
        visit(position++, sqlite3_column_int64(query, 0), query);
    if (step != SQLITE_DONE)
        return lastError(StoreError::Kind::fetchFailed);
    return {};
}

StoreResult<void> ModelContext::stepTableInOrder(const QString &scanSql, const QString &orderSql,
                                                 const std::function<void(qsizetype)> &sized,
                                                 const RowVisitor &visit)
{
    StoreError error;
    StatementUse scan;
    if (!prepare(scanSql, {}, scan, error))
        return error;
    int step = sqlite3_step(scan.statement);
    if (step == SQLITE_DONE) {
        sized(0);
        return {};
    }
    if (step != SQLITE_ROW)
        return lastError(StoreError::Kind::fetchFailed);
    // The scan under way holds the read snapshot: the order lists the same rows.
    std::vector<qint64> order;  // row ids in fetch order
    qint64 lowest = std::numeric_limits<qint64>::max();
    qint64 highest = std::numeric_limits<qint64>::min();
    {
        StatementUse ordered;
        if (!prepare(orderSql, {}, ordered, error))
            return error;
        int orderStep;
        while ((orderStep = sqlite3_step(ordered.statement)) == SQLITE_ROW) {
            const qint64 rowId = sqlite3_column_int64(ordered.statement, 0);
            lowest = std::min(lowest, rowId);
            highest = std::max(highest, rowId);
            order.push_back(rowId);
        }
        if (orderStep != SQLITE_DONE)
            return lastError(StoreError::Kind::fetchFailed);
    }
    const qsizetype count = qsizetype(order.size());
    sized(count);
    if (count > 0 && quint64(highest) - quint64(lowest) < quint64(4) * quint64(count)
        && count < (qsizetype(1) << 31)) {
        // Row ids of a table are mostly dense: a place per possible id, looked up directly.
        std::vector<qint32> placeOf(size_t(quint64(highest) - quint64(lowest)) + 1, -1);
        for (qsizetype i = 0; i < count; ++i)
            placeOf[size_t(quint64(order[size_t(i)]) - quint64(lowest))] = qint32(i);
        do {
            const qint64 rowId = sqlite3_column_int64(scan.statement, 0);
            if (rowId >= lowest && rowId <= highest) {
                const qint32 place = placeOf[size_t(quint64(rowId) - quint64(lowest))];
                if (place >= 0)
                    visit(place, rowId, scan.statement);
            }
        } while ((step = sqlite3_step(scan.statement)) == SQLITE_ROW);
    } else {
        std::vector<std::pair<qint64, qsizetype>> places;  // row id, place
        places.reserve(size_t(count));
        for (qsizetype i = 0; i < count; ++i)
            places.emplace_back(order[size_t(i)], i);
        std::sort(places.begin(), places.end());
        const auto byRow = [](const std::pair<qint64, qsizetype> &place, qint64 rowId) {
            return place.first < rowId;
        };
        auto next = places.begin();
        do {
            const qint64 rowId = sqlite3_column_int64(scan.statement, 0);
            // The table comes in row-id order, so the next place is usually the one after the last.
            if (next == places.end() || next->first != rowId)
                next = std::lower_bound(places.begin(), places.end(), rowId, byRow);
            if (next != places.end() && next->first == rowId) {
                visit(next->second, rowId, scan.statement);
                ++next;
            }
        } while ((step = sqlite3_step(scan.statement)) == SQLITE_ROW);
    }
    if (step != SQLITE_DONE)
        return lastError(StoreError::Kind::fetchFailed);
    return {};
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
    const QString sql = QStringLiteral("SELECT rowid, ") + columnList(type) + QStringLiteral(" FROM ")
                        + quoted(type.entityName()) + QStringLiteral(" WHERE rowid = ?");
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
    assertOwnThread(this, "ModelContext");
    if (!m_valid)
        return StoreError(StoreError::Kind::fetchFailed, QStringLiteral("store not open"));
    Table *table = tableFor(*plan.type);
    if (!table)
        return StoreError(StoreError::Kind::fetchFailed,
                          plan.type->entityName() + QStringLiteral(" is not in the container's schema"));
    if (plan.includePendingChanges && table->pending > 0) {
        auto records = fetchRecords(plan);
        if (!records)
            return records.error();
        return qint64(records.value().size());
    }
    QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + quoted(plan.type->entityName());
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
        if (!prepare(table.deleteStatement, QStringLiteral("DELETE FROM ") + quoted(table.type->entityName())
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
            if (!sameSqlValue(field.sqlValue(record), entry.storedValues.at(field.index)))
                mask |= quint64(1) << field.index;
        }
        if (mask == 0)
            continue;
        sqlite3_stmt *&update = table.updateStatements[mask];
        if (!update) {
            QString sql = QStringLiteral("UPDATE ") + quoted(type.entityName()) + QStringLiteral(" SET ");
            bool first = true;
            for (const FieldDescriptor &field : type.fields()) {
                if (!(mask & (quint64(1) << field.index)))
                    continue;
                sql += (first ? QString() : QStringLiteral(", ")) + quoted(field.name) + QStringLiteral(" = ?");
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
        if (!prepare(QStringLiteral("SELECT max(rowid) FROM ") + quoted(table.type->entityName()), {}, use, error))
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
        finalize(counter);
        if (noCounters)
            return last;
        return lastError(StoreError::Kind::saveFailed);
    }
    const QByteArray name = table.type->entityName().toUtf8();
    sqlite3_bind_text(counter, 1, name.constData(), int(name.size()), SQLITE_STATIC);
    const int step = sqlite3_step(counter);
    if (step == SQLITE_ROW)
        last = std::max(last, qint64(sqlite3_column_int64(counter, 0)));
    finalize(counter);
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
        QString sql = QStringLiteral("INSERT OR FAIL INTO ") + quoted(type.entityName()) + QStringLiteral(" (rowid, ")
                      + columnList(type) + QStringLiteral(") VALUES ") + row;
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
    return writeInsertRows(
        *table, count, last.value(),
        [&](size_t k) -> const StoredRecord & {
            StoredRecord &record = *scratch[k % scratch.size()];
            fill(k, record);
            return record;
        },
        rowIds);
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

StoreResult<void> ModelContext::save()
{
    assertOwnThread(this, "ModelContext");
    if (!hasChanges())
        return {};
    return saveLocked(nullptr);
}

StoreResult<void> ModelContext::saveUnderWriteLock(const std::function<StoreResult<void>()> &work)
{
    assertOwnThread(this, "ModelContext");
    return saveLocked(work);
}

StoreResult<void> ModelContext::saveLocked(const std::function<StoreResult<void>()> &work)
{
    if (!m_valid) {
        discardPending();
        return StoreError(StoreError::Kind::saveFailed, QStringLiteral("store not open"));
    }
    if (const std::optional<StoreError::Cause> readOnly = m_container->readOnlyCause()) {
        discardPending();
        return StoreError(StoreError::Kind::saveNotAllowed, *readOnly, QString(), m_container->storePath());
    }
    if (!m_container->configuration().allowsSave) {
        discardPending();
        return StoreError(StoreError::Kind::saveNotAllowed, QString());
    }

    // Take the write lock up front so a busy store fails here rather than half-way.
    if (!execute("BEGIN IMMEDIATE")) {
        StoreError error = lastError(StoreError::Kind::saveFailed);
        discardPending();
        return error;
    }
    // With the write lock held no other connection can commit: what the siblings on this
    // thread have not seen yet came from elsewhere and is remote; after our commit, the
    // one further change they see is ours.
    tellSiblings(false);
    bool othersCommitted = false;
    qint64 lockedVersion = -1;
    {
        bool ok = false;
        const qint64 version = readDataVersion(&ok);
        othersCommitted = !ok || (m_dataVersion >= 0 && version != m_dataVersion);
        if (ok)
            lockedVersion = version;
    }
    std::vector<qint64> insertedRowIds;
    StoreResult<void> written;
    m_writtenRows.clear();
    if (work) {
        m_inWriteWork = true;
        written = work();
        m_inWriteWork = false;
    }
    if (written && !hasChanges()) {
        // Nothing to write after all: the transaction ends without a commit to tell of.
        execute("ROLLBACK");
        return {};
    }
    if (written)
        written = writePending(insertedRowIds);
    if (written && !execute("COMMIT"))
        written = lastError(StoreError::Kind::saveFailed);
    if (!written) {
        if (!sqlite3_get_autocommit(m_db))
            execute("ROLLBACK");
        discardWrittenRows();
        discardPending();
        return written.error();
    }

    // Committed: what was written, for whoever keeps copies of the rows; then the records'
    // bookkeeping in line with the store (the cleared tables first: the rows inserted
    // below are not theirs).
    m_lastSave = SaveSummary();
    m_lastSave.followsOtherCommit = othersCommitted;
    m_lastSave.dataVersionUnderLock = lockedVersion;
    // Our own commit leaves the connection's data_version as it was under the lock.
    m_savedDataVersion = lockedVersion;
    for (const auto &[type, table] : m_tables) {
        if (table.clearing)
            m_lastSave.tables[type].cleared = true;
    }
    for (auto &[type, rowIds] : m_writtenRows)
        m_lastSave.tables[type].inserted = std::move(rowIds);
    m_writtenRows.clear();
    for (size_t i = 0; i < m_inserted.size(); ++i)
        m_lastSave.tables[&m_inserted[i]->recordSchema()].inserted.push_back(insertedRowIds[i]);
    for (const Changed &entry : std::as_const(m_changed)) {
        if (!entry.record->m_pendingDelete)
            m_lastSave.tables[&entry.record->recordSchema()].changed.push_back(entry.record->m_identifier.rowId());
    }
    for (const auto &record : std::as_const(m_deleted))
        m_lastSave.tables[&record->recordSchema()].deleted.push_back(record->m_identifier.rowId());
    settleClears();
    if (m_inserted.size() > 1024) {
        std::unordered_map<Table *, qsizetype> held;
        for (const auto &record : m_inserted) {
            if (record.use_count() > 1)
                ++held[tableFor(record->recordSchema())];
        }
        for (const auto &[table, count] : held)
            table->identityMap.reserve(table->identityMap.size() + count);
    }
    for (size_t i = 0; i < m_inserted.size(); ++i) {
        const auto &record = m_inserted[i];
        Table &table = *tableFor(record->recordSchema());
        record->m_identifier = PersistentIdentifier::permanent(table.scope, insertedRowIds[i]);
        record->m_state = RecordState::saved;
        record->m_generation = m_generation;
        // A record only this context holds goes with m_inserted below: an entry for it
        // would only keep its memory (one block with the count) until the row is read.
        if (record.use_count() > 1)
            table.identityMap.insert(insertedRowIds[i], record);
    }
    // Freeing 100,000 records and their texts takes tens of milliseconds of this thread:
    // those of a large save that only this context holds, unobserved, go in the pool,
    // where nothing can reach them any more.
    if (m_inserted.size() > 1024) {
        std::vector<std::shared_ptr<StoredRecord>> unreached;
        unreached.reserve(m_inserted.size());
        for (std::shared_ptr<StoredRecord> &record : m_inserted) {
            if (record.use_count() == 1 && !record->m_registrar)
                unreached.push_back(std::move(record));
        }
        QThreadPool::globalInstance()->start([records = std::move(unreached)]() mutable { records.clear(); });
    }
    m_inserted.clear();
    // A changed record keeps the generation it was loaded under: only its changed fields
    // were written, so the others are compared with the row again after a remote commit.
    for (auto it = m_changed.begin(); it != m_changed.end(); ++it)
        it->record->m_changed = false;
    m_changed.clear();
    for (const auto &record : std::as_const(m_deleted)) {
        Table &table = *tableFor(record->recordSchema());
        table.identityMap.remove(record->m_identifier.rowId());
        record->m_pendingDelete = false;
        record->m_state = RecordState::deleted;
        record->m_context = nullptr;
    }
    m_deleted.clear();
    for (auto &[type, table] : m_tables)
        table.pending = 0;
    tellSiblings(true);
    Q_EMIT didSave();
    return {};
}
