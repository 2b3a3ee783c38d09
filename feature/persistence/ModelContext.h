#pragma once

// The object store: contexts over a SQLite-backed container.
//
// Declaring a record class: list its stored fields once, in declaration order, with
// their declared defaults, and use the two macros (full description in
// StoredRecordMacros.h):
//
//   #define SAVINGS_GOAL_ENTITY_FIELDS(X)   (one entry a line, each line but the last ending in a backslash)
//       X(QUuid, id, setId, StoredDefault::newUuid)
//       X(QString, name, setName, QString())
//       X(Decimal, targetAmount, setTargetAmount, Decimal(0))
//       X(std::optional<QDateTime>, deadline, setDeadline, std::nullopt)
//   class SavingsGoalEntity final : public StoredRecord
//   {
//       TILLWISE_STORED_RECORD(SavingsGoalEntity, SAVINGS_GOAL_ENTITY_FIELDS)
//   };
//   // .cpp: TILLWISE_DEFINE_STORED_RECORD(SavingsGoalEntity, SAVINGS_GOAL_ENTITY_FIELDS)
//
// Getters register a read, setters announce the write to the record's observers
// (record->observationRegistrar().addObserver(mask, callback), or ObservationTracking).
// Enumerations are raw-value String fields with typed accessors written by hand
// (StoredEnum.h). Records are used through std::shared_ptr; a default-constructed record
// holds every declared default, evaluated at construction.
//
// Using a context (main thread; the stores use container->mainContext()):
//
//   auto goal = std::make_shared<SavingsGoalEntity>();
//   goal->setName(QStringLiteral("Holiday"));
//   context.insert(goal);
//
//   FetchDescriptor<TransactionEntity> d(TransactionEntity::Field::accountId == accountUuid,
//                                        {{TransactionEntity::Field::date, SortOrder::reverse}});
//   d.fetchLimit = 50;
//   auto rows = context.fetch(d);              // StoreResult<QList<std::shared_ptr<TransactionEntity>>>
//   if (!rows) report(rows.error());           // StoreError, localizedDescription() for the user
//   auto count = context.fetchCount(d);        // StoreResult<qint64>
//   context.delete_(rows.value().first());
//   if (auto saved = context.save(); !saved) report(saved.error());
//
// Fetches answer one object per stored row (an identity map keyed by the row, not by the
// `id` field, which may repeat), and by default include the context's unsaved inserts,
// changes and deletions. save() writes every pending insert, change and delete in one
// SQL transaction; a change writes only the fields it changed, and a change to a row
// that another connection deleted fails the save. When it fails nothing is written, the context rolls back (inserted
// records leave it, changed ones show their stored values again, deleted ones come
// back) and the error is returned. rollback() does the same without saving.
//
// A commit made by another process or another container on the same store (a
// command-line run, a restore) is reported by remoteChange(): checkForRemoteChanges()
// polls PRAGMA data_version and the main context polls it on a timer. A commit by
// another context of the same container reaches this one as localChange() instead
// (exactly for contexts on the same thread; for one on another thread, a foreign commit
// in the same moment may be counted with it). Either way the next fetch refreshes
// unchanged records from their rows.

#include "persistence/FetchDescriptor.h"
#include "persistence/ModelContainer.h"
#include "persistence/StoreResult.h"
#include "persistence/StoredRecord.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <algorithm>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class ModelContext : public QObject
{
    Q_OBJECT

public:
    // A context with its own connection to the container's store. The container must
    // outlive it.
    explicit ModelContext(ModelContainer &container);
    ~ModelContext() override;

    ModelContainer &container() const { return *m_container; }
    // False when the connection could not be opened; every operation then fails.
    bool isValid() const { return m_valid; }

    // Hands a new record to the context; it is written by the next save. Inserting a
    // record of this context that is pending deletion undoes the deletion.
    void insert(const std::shared_ptr<StoredRecord> &record);
    // Marks a record for deletion by the next save (an unsaved insert just leaves).
    void delete_(const std::shared_ptr<StoredRecord> &record);
    // Deletes every record of R matching the predicate (all when none). Without a
    // predicate the save empties the table with one statement and no row is read now;
    // the records already in memory are marked deleted as delete_() marks them.
    template<typename R>
    StoreResult<void> deleteAll(std::optional<Predicate<R>> predicate = std::nullopt);

    template<typename R>
    StoreResult<QList<std::shared_ptr<R>>> fetch(const FetchDescriptor<R> &descriptor = FetchDescriptor<R>());
    // The records fetch() would answer, each turned into a value by `convert(const R &)`,
    // in the same order. A row without a live object in this context is read into one
    // scratch record reused for every row, so no object is made or kept per row: the
    // read for a snapshot of values. `convert` must not keep the reference. The value
    // type must be default-constructible.
    // With `rowIds`, each value's row id lands at the value's place there.
    template<typename R, typename Convert>
    auto fetchValues(const FetchDescriptor<R> &descriptor, Convert &&convert, std::vector<qint64> *rowIds = nullptr)
        -> StoreResult<QList<std::decay_t<std::invoke_result_t<Convert &, const R &>>>>;
    // fetchValues() of a whole table in a sorted order (no predicate, limit or offset) with
    // the rows read and converted by up to `parts` connections of the container at once,
    // each over a range of row ids in a pool thread: `convert` then runs on several threads
    // at once. Only while this context holds nothing pending or live of the table and
    // the table is large; otherwise, and when another connection commits while the
    // parts read (they are separate read transactions), it reads as fetchValues() does.
    template<typename R, typename Convert>
    auto fetchValuesInParts(const FetchDescriptor<R> &descriptor, int parts, Convert &&convert,
                            std::vector<qint64> *rowIds = nullptr)
        -> StoreResult<QList<std::decay_t<std::invoke_result_t<Convert &, const R &>>>>;
    template<typename R>
    StoreResult<qint64> fetchCount(const FetchDescriptor<R> &descriptor = FetchDescriptor<R>());
    // The record of one row by its identifier (persistentModelID()): the context's own
    // object when it holds one, with its unsaved changes, else read from the store and
    // kept as a fetch keeps it (so it can be changed and saved). An unsaved insert answers
    // to its temporary identifier. None, not an error, when the row does not exist (any
    // more), is pending deletion, or the identifier is of another table or store. With
    // fetchValues() and propertiesToFetch this reads a few fields of many rows and then
    // the few whole records to change.
    template<typename R>
    StoreResult<std::shared_ptr<R>> model(const PersistentIdentifier &identifier);

    [[nodiscard]] StoreResult<void> save();
    // save() with `work` run first inside its write transaction, taken up front: no other
    // connection, of this process or another, commits until the save ends, so what `work`
    // fetches is what is stored and stays so; what it inserts, changes or deletes is
    // written with what was pending. When `work` or the write fails, nothing is written
    // and the context rolls back. For a check that must see the latest rows, such as
    // whether a row is stored already.
    [[nodiscard]] StoreResult<void> saveUnderWriteLock(const std::function<StoreResult<void>()> &work);
    void rollback();
    // Pending inserts, changes or deletions, or rows insertRows() wrote in the save under way.
    bool hasChanges() const;

    // Only inside the work of saveUnderWriteLock(): writes `count` new rows of R at once,
    // row k holding the fields `rowAt(k)` gives (an R::BackingData). No record is made or
    // kept for them: the rows are bound from a few scratch records and are stored as the
    // save's inserts are (row ids after the largest the table has had, in order, before
    // the records pending in the context, listed first in lastSave()). The rest of the
    // work reads them from the store. When this write or the save fails nothing of them
    // is stored and the error is returned (the save then fails too). Not for a table with
    // a deleteAll() pending. Into an empty table, largeSaveIndexesAfterRows rows or more
    // go before the table's indexes, which are made again after them (LargeSave.h).
    template<typename R, typename RowAt>
    StoreResult<void> insertRows(size_t count, RowAt &&rowAt);

    // What the latest committed save wrote to one table, by row id: the rows it inserted
    // (in insertion order), changed and deleted, and whether it emptied the table first.
    struct SavedRows
    {
        bool cleared = false;
        std::vector<qint64> inserted;
        std::vector<qint64> changed;
        std::vector<qint64> deleted;
    };
    // The latest committed save, read while didSave() is handled. `followsOtherCommit`:
    // another connection had committed since this context last looked, so a copy read
    // before the save may lack what that one wrote.
    struct SaveSummary
    {
        std::unordered_map<const RecordSchema *, SavedRows> tables;
        bool followsOtherCommit = false;
        // This connection's data version under the save's write lock (dataVersion()):
        // unlike an earlier one read by dataVersion() when another connection committed
        // in between. -1 when it could not be read.
        qint64 dataVersionUnderLock = -1;
        template<typename R>
        const SavedRows *rowsOf() const
        {
            auto found = tables.find(&R::schemaMetadata());
            return found == tables.end() ? nullptr : &found->second;
        }
    };
    const SaveSummary &lastSave() const { return m_lastSave; }
    // Counts the commits of other connections this context has noticed so far.
    quint64 noticedCommits() const { return m_generation; }
    // The rows with these ids as stored (never the context's objects), each turned into
    // a value by `convert(const R &)` as fetchValues() does, with its row id, in the
    // order asked; a row that does not exist is left out.
    template<typename R, typename Convert>
    auto fetchStoredRows(const std::vector<qint64> &rowIds, Convert &&convert)
        -> StoreResult<QList<std::pair<qint64, std::decay_t<std::invoke_result_t<Convert &, const R &>>>>>;

    // Polls PRAGMA data_version; emits remoteChange() and returns true when another
    // connection has committed since the last check.
    bool checkForRemoteChanges();
    // Whether another connection (of this process or another) has committed since this
    // context's latest committed save; true when it cannot tell. Notices nothing (the
    // generation and remoteChange() are left alone).
    bool othersCommittedSinceSave();
    // The count SQLite keeps of the other connections' commits as this connection sees
    // them (PRAGMA data_version): two readings differ when another connection (of this
    // process or another) committed in between. None when it cannot be read. Notices
    // nothing, as othersCommittedSinceSave().
    std::optional<qint64> dataVersion();
    // Polling period of checkForRemoteChanges() on this thread's event loop; 0 stops it.
    void setRemoteChangePollInterval(int msec);
    // Bounds this connection's page cache (the container's default is 8 MB, room for a
    // large save's index pages): a context that only reads the table once through needs
    // few pages, and each one cached is resident memory.
    void limitPageCache(int kibibytes);

Q_SIGNALS:
    void remoteChange();
    // Another context of this container committed (queued, after its save returned).
    void localChange();
    void didSave();

private:
    friend class StoredRecord;
    friend class ModelContainer;
    ModelContext(ModelContainer &container, QString connectionName, bool ownsConnection);

    struct SortTerm
    {
        QString sql;
        bool reverse = false;
        std::function<int(const StoredRecord &, const StoredRecord &)> compare;
    };
    struct FetchPlan
    {
        const RecordSchema *type = nullptr;
        std::shared_ptr<const PredicateNode> predicate;
        std::vector<SortTerm> sort;
        std::optional<qint64> limit;
        qint64 offset = 0;
        bool includePendingChanges = true;
        std::vector<int> fields;  // fetchValues(): the fields to read, ascending; empty: all
    };
    template<typename R>
    static FetchPlan planFor(const FetchDescriptor<R> &descriptor);

    struct Changed
    {
        std::shared_ptr<StoredRecord> record;
        QVariantList storedValues;
    };
    struct Table
    {
        const RecordSchema *type = nullptr;
        PersistentIdentifier::Scope scope;  // of this store and table, for every row's identifier
        QHash<qint64, std::weak_ptr<StoredRecord>> identityMap;
        int pending = 0;  // inserted + changed + deleted records of this table
        // INSERTs with the row id given: of one row, and of insertBatchRows rows at once.
        sqlite3_stmt *insertStatement = nullptr;
        sqlite3_stmt *batchInsertStatement = nullptr;
        // One UPDATE per set of changed columns (bit i = field i).
        QHash<quint64, sqlite3_stmt *> updateStatements;
        sqlite3_stmt *deleteStatement = nullptr;
        // deleteAll() without predicate is pending: the save deletes every stored row but
        // those whose deletion was undone since (re-inserted records).
        bool clearing = false;
        QSet<qint64> keptRows;
    };

    // The context's life, its connection and statements (ModelContext.cpp).
    // The tables, the remote-change poll and the first data version of a new context.
    void attach();
    struct StatementUse;
    // The statement for `sql` (kept for reuse unless the kept one is still stepping) with
    // `binds` bound from parameter 1; false with `error` set on failure.
    bool prepare(const QString &sql, const QVariantList &binds, StatementUse &use, StoreError &error);
    StoreError lastError(StoreError::Kind kind) const;
    bool execute(const char *sql);
    qint64 readDataVersion(bool *ok);
    Table *tableFor(const RecordSchema &type);

    // Reading (ModelContextFetch.cpp; the stepping in fetch order, ModelContextScan.cpp).
    StoreResult<QList<std::shared_ptr<StoredRecord>>> fetchRecords(const FetchPlan &plan);
    // A stored row of a fetch: its place in the result, its row id, and the statement on
    // it (field i in column i + 1).
    using RowVisitor = std::function<void(qsizetype position, qint64 rowId, sqlite3_stmt *statement)>;
    // Steps the stored rows of `plan` (with its limit and offset when `limited`). When the
    // number of rows is known before the first one, `sized(n)` is called and the rows may
    // come in any order, each with its place below n; otherwise they come in fetch order,
    // placed 0, 1, 2, …
    // `fields` (ascending; empty: every field) are the columns after the row id, in order.
    StoreResult<void> stepRows(const FetchPlan &plan, bool limited, const std::vector<int> &fields,
                               const std::function<void(qsizetype)> &sized, const RowVisitor &visit);
    StoreResult<void> stepTableInOrder(const QString &scanSql, const QString &orderSql,
                                       const std::function<void(qsizetype)> &sized, const RowVisitor &visit);
    // fetchValues() without the types: every record of the fetch, placed as stepRows() places rows.
    StoreResult<void> visitRecords(const FetchPlan &plan, const std::function<void(qsizetype)> &sized,
                                   const std::function<void(qsizetype, const StoredRecord &)> &visit);
    // visitRecords() of fetchValuesInParts(): `visit` runs on several threads at once, each
    // place once. False in `done` (nothing visited, or visits to be redone) when the parts
    // cannot or did not read one state of the table.
    StoreResult<void> visitRecordsInParts(const FetchPlan &plan, int parts, bool &done,
                                          const std::function<void(qsizetype)> &sized,
                                          const std::function<void(qsizetype, const StoredRecord &)> &visit);
    template<typename R, typename Convert>
    auto fetchValuesWith(const FetchDescriptor<R> &descriptor, int parts, Convert &&convert, std::vector<qint64> *rowIds)
        -> StoreResult<QList<std::decay_t<std::invoke_result_t<Convert &, const R &>>>>;
    StoreResult<Table *> fetchTable(const FetchPlan &plan);
    // " ORDER BY …" of a plan's sort, equal keys in row order (reversed with a reverse last term).
    static QString orderClause(const FetchPlan &plan);
    // Advice for a large block about to be filled whole (huge pages where the system has them).
    static void adviseLargeBlock(void *data, size_t bytes);
    StoreResult<qint64> countRecords(const FetchPlan &plan);
    std::shared_ptr<StoredRecord> materialize(Table &table, qint64 rowId, sqlite3_stmt *statement);
    void refresh(StoredRecord &record, sqlite3_stmt *statement);
    StoreResult<std::shared_ptr<StoredRecord>> recordFor(const RecordSchema &type, const PersistentIdentifier &identifier);
    // Steps `use` onto the row with every column (SELECT rowid, fields…); false with `error`
    // set on failure, true with `found` telling whether the row exists.
    bool selectRow(const Table &table, qint64 rowId, StatementUse &use, bool &found, StoreError &error);
    // fetchStoredRows() without the types.
    StoreResult<void> visitStoredRows(const RecordSchema &type, const std::vector<qint64> &rowIds,
                                      const std::function<void(qint64, const StoredRecord &)> &visit);

    // Noticing commits and announcing loaded fields (ModelContextObservation.cpp).
    // Takes the data version; a change since the last bumps the generation and queues
    // `announce`.
    void noteDataVersion(void (ModelContext::*announce)() = &ModelContext::remoteChange);
    // After a sibling context's commit: its change is ours, not remote.
    void noteLocalCommit();
    // Before our commit (committed = false) the siblings on this thread take note of
    // what is remote so far; after it, every sibling takes our commit as local.
    void tellSiblings(bool committed);
    // Loads `values` (SQL values in field order) into the record, then announces each field
    // that changed; observers thus see the whole new state, and a write of theirs is never
    // overwritten by a value loaded after it.
    void loadAndAnnounce(StoredRecord &record, const QVariantList &values);

    // Pending changes and the save's transaction (ModelContextSave.cpp).
    void recordWillChange(StoredRecord &record);
    void discardPending();
    // save() and saveUnderWriteLock(): `work` (may be empty) then the write, in one transaction.
    StoreResult<void> saveLocked(const std::function<StoreResult<void>()> &work);

    // The rows a save writes (ModelContextWrite.cpp).
    StoreResult<void> writePending(std::vector<qint64> &insertedRowIds);
    // Writes m_inserted[begin, end), records of one table, with the row ids from
    // `lastRowId` + 1 on; appends them to insertedRowIds.
    StoreResult<void> writeInserts(Table &table, size_t begin, size_t end, qint64 lastRowId,
                                   std::vector<qint64> &insertedRowIds);
    // The same for `count` rows, row k bound from `rowAt(k)`, which must stay unchanged
    // until its statement has stepped (a batch of insertBatchRows rows at most).
    StoreResult<void> writeInsertRows(Table &table, size_t count, qint64 lastRowId,
                                      const std::function<const StoredRecord &(size_t k)> &rowAt,
                                      std::vector<qint64> &insertedRowIds);
    // The largest row id the table has had (what SQLite's AUTOINCREMENT goes on from).
    StoreResult<qint64> lastRowIdEver(const Table &table);
    // Fills row k of a statement into `scratch` (the record the caller binds it from).
    using RowFill = std::function<void(size_t k, StoredRecord &scratch)>;
    // insertRows() without the types.
    StoreResult<void> writeRows(const RecordSchema &type, size_t count, const RowFill &fill);
    // The rows insertRows() wrote since the save began: records a fetch made of them
    // meanwhile leave the context, as unsaved inserts do on rollback.
    void discardWrittenRows();

    // Set-based deletion of whole tables (ModelContextClear.cpp).
    StoreResult<void> deleteEvery(const RecordSchema &type);
    bool clearsPending() const;
    // A record of a clearing table given back by insert() stays.
    void keepRow(Table &table, const StoredRecord &record);
    // The stored row goes with the pending clear of its table: every read that merges
    // pending changes leaves it out.
    static bool clearedAway(const Table &table, qint64 rowId)
    {
        return table.clearing && !table.keptRows.contains(rowId);
    }
    // In the save's transaction: one DELETE per clearing table.
    StoreResult<void> writeClears();
    // After the commit: the records of the deleted rows become deleted records.
    void settleClears();
    // Rollback: the records marked by a clear are theirs again.
    void discardClears();

    ModelContainer *m_container;
    QString m_connectionName;
    bool m_ownsConnection;
    bool m_valid = false;
    sqlite3 *m_db = nullptr;
    BoundTexts m_boundTexts;  // of the save's statements
    QHash<QString, sqlite3_stmt *> m_statements;
    std::unordered_map<const RecordSchema *, Table> m_tables;
    std::vector<std::shared_ptr<StoredRecord>> m_inserted;
    // Set while saveUnderWriteLock()'s work runs: insertRows() writes only then.
    bool m_inWriteWork = false;
    // The rows insertRows() wrote in the save under way, by table, in order.
    std::vector<std::pair<const RecordSchema *, std::vector<qint64>>> m_writtenRows;
    QHash<StoredRecord *, Changed> m_changed;
    QHash<StoredRecord *, std::shared_ptr<StoredRecord>> m_deleted;
    qint64 m_dataVersion = -1;
    // PRAGMA data_version under the latest committed save's write lock: as it stays after
    // the commit until another connection commits (-1: not known).
    qint64 m_savedDataVersion = -1;
    SaveSummary m_lastSave;
    // Bumped when another connection's commit is noticed; records loaded under an older
    // generation are compared with their rows on the next fetch.
    quint64 m_generation = 1;
    QTimer m_pollTimer;
};

template<typename R>
ModelContext::FetchPlan ModelContext::planFor(const FetchDescriptor<R> &descriptor)
{
    FetchPlan plan;
    plan.type = &R::schemaMetadata();
    if (descriptor.predicate)
        plan.predicate = descriptor.predicate->node();
    for (const SortDescriptor<R> &s : descriptor.sortBy) {
        SortTerm term;
        term.sql = s.sql();
        term.reverse = s.order() == SortOrder::reverse;
        term.compare = [s](const StoredRecord &a, const StoredRecord &b) { return s.compare(a, b); };
        plan.sort.push_back(std::move(term));
    }
    plan.limit = descriptor.fetchLimit;
    plan.offset = descriptor.fetchOffset;
    plan.includePendingChanges = descriptor.includePendingChanges;
    for (const FieldReference<R> &field : descriptor.propertiesToFetch)
        plan.fields.push_back(field.index);
    std::sort(plan.fields.begin(), plan.fields.end());
    plan.fields.erase(std::unique(plan.fields.begin(), plan.fields.end()), plan.fields.end());
    return plan;
}

template<typename R>
StoreResult<QList<std::shared_ptr<R>>> ModelContext::fetch(const FetchDescriptor<R> &descriptor)
{
    auto records = fetchRecords(planFor(descriptor));
    if (!records)
        return records.error();
    QList<std::shared_ptr<R>> typed;
    typed.reserve(records.value().size());
    for (std::shared_ptr<StoredRecord> &record : records.value())
        typed.append(std::static_pointer_cast<R>(std::move(record)));
    return typed;
}

template<typename R, typename Convert>
auto ModelContext::fetchValues(const FetchDescriptor<R> &descriptor, Convert &&convert, std::vector<qint64> *rowIds)
    -> StoreResult<QList<std::decay_t<std::invoke_result_t<Convert &, const R &>>>>
{
    return fetchValuesWith(descriptor, 1, std::forward<Convert>(convert), rowIds);
}

template<typename R, typename Convert>
auto ModelContext::fetchValuesInParts(const FetchDescriptor<R> &descriptor, int parts, Convert &&convert,
                                      std::vector<qint64> *rowIds)
    -> StoreResult<QList<std::decay_t<std::invoke_result_t<Convert &, const R &>>>>
{
    return fetchValuesWith(descriptor, parts, std::forward<Convert>(convert), rowIds);
}

template<typename R, typename Convert>
auto ModelContext::fetchValuesWith(const FetchDescriptor<R> &descriptor, int parts, Convert &&convert,
                                   std::vector<qint64> *rowIds)
    -> StoreResult<QList<std::decay_t<std::invoke_result_t<Convert &, const R &>>>>
{
    using V = std::decay_t<std::invoke_result_t<Convert &, const R &>>;
    QList<V> values;
    V *slots = nullptr;  // the places of a sized fetch, written by several threads in parts
    std::vector<char> placed;
    const auto sized = [&](qsizetype n) {
        values.reserve(n);
        adviseLargeBlock(values.data(), size_t(n) * sizeof(V));
        values.resize(n);
        slots = values.data();
        placed.assign(size_t(n), 0);
        if (rowIds)
            rowIds->assign(size_t(n), 0);
    };
    const auto visit = [&](qsizetype position, const StoredRecord &record) {
        V value = convert(static_cast<const R &>(record));
        if (position < qsizetype(placed.size())) {
            slots[position] = std::move(value);
            placed[size_t(position)] = 1;
            if (rowIds)
                (*rowIds)[size_t(position)] = record.persistentModelID().rowId();
        } else {
            values.append(std::move(value));
            placed.push_back(1);
            if (rowIds)
                rowIds->push_back(record.persistentModelID().rowId());
        }
    };
    const FetchPlan plan = planFor(descriptor);
    bool done = false;
    if (parts > 1) {
        auto visited = visitRecordsInParts(plan, parts, done, sized, visit);
        if (!visited)
            return visited.error();
    }
    if (!done) {
        values.clear();
        placed.clear();
        if (rowIds)
            rowIds->clear();
        auto visited = visitRecords(plan, sized, visit);
        if (!visited)
            return visited.error();
    }
    const qsizetype count = qsizetype(std::count(placed.begin(), placed.end(), char(1)));
    // A row that left the table while the fetch ran leaves its place empty.
    if (count < qsizetype(placed.size())) {
        qsizetype kept = 0;
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (!placed[size_t(i)])
                continue;
            if (kept != i) {
                values.data()[kept] = std::move(values.data()[i]);
                if (rowIds)
                    (*rowIds)[size_t(kept)] = (*rowIds)[size_t(i)];
            }
            ++kept;
        }
        values.resize(kept);
        if (rowIds)
            rowIds->resize(size_t(kept));
    }
    return values;
}

template<typename R, typename Convert>
auto ModelContext::fetchStoredRows(const std::vector<qint64> &rowIds, Convert &&convert)
    -> StoreResult<QList<std::pair<qint64, std::decay_t<std::invoke_result_t<Convert &, const R &>>>>>
{
    using V = std::decay_t<std::invoke_result_t<Convert &, const R &>>;
    QList<std::pair<qint64, V>> values;
    values.reserve(qsizetype(rowIds.size()));
    auto visited = visitStoredRows(R::schemaMetadata(), rowIds, [&](qint64 rowId, const StoredRecord &record) {
        values.append({rowId, convert(static_cast<const R &>(record))});
    });
    if (!visited)
        return visited.error();
    return values;
}

template<typename R>
StoreResult<qint64> ModelContext::fetchCount(const FetchDescriptor<R> &descriptor)
{
    return countRecords(planFor(descriptor));
}

template<typename R>
StoreResult<std::shared_ptr<R>> ModelContext::model(const PersistentIdentifier &identifier)
{
    auto record = recordFor(R::schemaMetadata(), identifier);
    if (!record)
        return record.error();
    return std::static_pointer_cast<R>(std::move(record).value());
}

template<typename R, typename RowAt>
StoreResult<void> ModelContext::insertRows(size_t count, RowAt &&rowAt)
{
    return writeRows(R::schemaMetadata(), count, [&rowAt](size_t k, StoredRecord &scratch) {
        static_cast<R &>(scratch).setBackingData(rowAt(k));
    });
}

template<typename R>
StoreResult<void> ModelContext::deleteAll(std::optional<Predicate<R>> predicate)
{
    if (!predicate)
        return deleteEvery(R::schemaMetadata());
    auto records = fetchRecords(planFor(FetchDescriptor<R>(std::move(predicate))));
    if (!records)
        return records.error();
    for (const std::shared_ptr<StoredRecord> &record : records.value())
        delete_(record);
    return {};
}
