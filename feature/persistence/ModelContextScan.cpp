// Stepping a table in fetch order: the rows in one pass on this connection (stepRows:
// the order read first as row ids, then the rows in one scan), or the whole table in
// ranges on several connections at once (visitRecordsInParts).

#include "persistence/ModelContextSql.h"

#include "core/ThreadCheck.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <limits>

namespace {

// The row ids an order lists, in its order, with their range.
struct RowOrder {
    std::vector<qint64> ids;
    qint64 lowest = std::numeric_limits<qint64>::max();
    qint64 highest = std::numeric_limits<qint64>::min();

    qsizetype count() const { return qsizetype(ids.size()); }
    // Mostly dense ids: a place per possible id costs less than a search.
    bool dense() const
    {
        return !ids.empty() && count() < (qsizetype(1) << 31)
               && quint64(highest) - quint64(lowest) < quint64(4) * quint64(count());
    }
    // For each possible id from lowest, its place in the order or -1; only when dense().
    std::vector<qint32> placesById() const
    {
        std::vector<qint32> placeOf(size_t(quint64(highest) - quint64(lowest)) + 1, -1);
        for (size_t i = 0; i < ids.size(); ++i)
            placeOf[size_t(quint64(ids[i]) - quint64(lowest))] = qint32(i);
        return placeOf;
    }
};

// Steps a prepared "SELECT rowid ..." to its end; false when a step fails.
bool readRowOrder(sqlite3_stmt *statement, RowOrder &order)
{
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        const qint64 rowId = sqlite3_column_int64(statement, 0);
        order.lowest = std::min(order.lowest, rowId);
        order.highest = std::max(order.highest, rowId);
        order.ids.push_back(rowId);
    }
    return step == SQLITE_DONE;
}

} // namespace

StoreResult<void> ModelContext::stepRows(const FetchPlan &plan, bool limited, const std::vector<int> &fields,
                                         const std::function<void(qsizetype)> &sized, const RowVisitor &visit)
{
    const QString table = ModelContextSql::quoted(plan.type->entityName());
    const QString select =
        QStringLiteral("SELECT rowid, ") + ModelContextSql::columnList(*plan.type, fields) + QStringLiteral(" FROM ") + table;
    const QString order = orderClause(plan);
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

QString ModelContext::orderClause(const FetchPlan &plan)
{
    // Equal keys come in row order, reversed with a reverse last term, so that an index
    // on the sorted field serves the whole ORDER BY in either direction.
    const bool rowsReversed = !plan.sort.empty() && plan.sort.back().reverse;
    QString order = QStringLiteral(" ORDER BY ");
    for (const SortTerm &term : plan.sort)
        order += term.sql + QStringLiteral(", ");
    order += rowsReversed ? QStringLiteral("rowid DESC") : QStringLiteral("rowid");
    return order;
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
    RowOrder order;  // row ids in fetch order
    {
        StatementUse ordered;
        if (!prepare(orderSql, {}, ordered, error))
            return error;
        if (!readRowOrder(ordered.statement, order))
            return lastError(StoreError::Kind::fetchFailed);
    }
    const qsizetype count = order.count();
    sized(count);
    if (order.dense()) {
        // Row ids of a table are mostly dense: a place per possible id, looked up directly.
        const std::vector<qint32> placeOf = order.placesById();
        const qint64 lowest = order.lowest;
        const qint64 highest = order.highest;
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
            places.emplace_back(order.ids[size_t(i)], i);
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

namespace {

// Below this many rows one connection reads the table in about the time more take to start.
constexpr qsizetype rowsWorthParts = 20000;
// A part reads its range once through: a few pages of cache do.
constexpr int partPageCacheKiB = 512;

} // namespace

StoreResult<void> ModelContext::visitRecordsInParts(const FetchPlan &plan, int parts, bool &done,
                                                    const std::function<void(qsizetype)> &sized,
                                                    const std::function<void(qsizetype, const StoredRecord &)> &visit)
{
    done = false;
    auto found = fetchTable(plan);
    if (!found)
        return found.error();
    const Table &table = *found.value();
    // Rows pending or live here are this context's to give, on this thread.
    if (parts < 2 || plan.predicate || plan.limit || plan.offset > 0 || plan.sort.empty() || table.pending > 0
        || !table.identityMap.isEmpty())
        return {};
    noteDataVersion();
    // The parts are separate read transactions: they read one state of the table only if
    // no other connection commits from here until all have read.
    bool versionRead = false;
    const qint64 versionBefore = readDataVersion(&versionRead);
    if (!versionRead)
        return {};
    const RecordSchema &type = *table.type;
    const QString name = ModelContextSql::quoted(type.entityName());
    {
        // The largest row id bounds the count: a small table is left to the one reader
        // before its order is read, which that reader would read again.
        StoreError error;
        StatementUse top;
        if (!prepare(QStringLiteral("SELECT max(rowid) FROM ") + name, {}, top, error))
            return error;
        if (sqlite3_step(top.statement) != SQLITE_ROW)
            return lastError(StoreError::Kind::fetchFailed);
        if (sqlite3_column_int64(top.statement, 0) < rowsWorthParts)
            return {};
    }
    RowOrder order;  // row ids in fetch order
    {
        StoreError error;
        StatementUse ordered;
        if (!prepare(QStringLiteral("SELECT rowid FROM ") + name + orderClause(plan), {}, ordered, error))
            return error;
        if (!readRowOrder(ordered.statement, order))
            return lastError(StoreError::Kind::fetchFailed);
    }
    const qsizetype count = order.count();
    // Sparse row ids are left to the one reader's search.
    if (count < rowsWorthParts || !order.dense())
        return {};
    const std::vector<qint32> placeOf = order.placesById();
    const qint64 lowest = order.lowest;
    const qint64 highest = order.highest;
    std::vector<qint64>().swap(order.ids);
    // Part k reads the row ids from cuts[k] to cuts[k + 1] - 1, about count / parts rows each.
    std::vector<qint64> cuts{lowest};
    qsizetype seen = 0;
    for (size_t offset = 0; offset < placeOf.size() && int(cuts.size()) < parts; ++offset) {
        if (placeOf[offset] >= 0 && ++seen == count * qsizetype(cuts.size()) / parts)
            cuts.push_back(lowest + qint64(offset) + 1);
    }
    cuts.push_back(highest + 1);
    sized(count);

    const QString scan = QStringLiteral("SELECT rowid, ") + ModelContextSql::columnList(type, plan.fields)
                         + QStringLiteral(" FROM ") + name + QStringLiteral(" WHERE rowid BETWEEN ? AND ?");
    const quint64 generation = m_generation;
    const auto readPart = [&](ModelContext &context, qint64 first, qint64 last) -> bool {
        StoreError error;
        StatementUse use;
        if (!context.prepare(scan, {qlonglong(first), qlonglong(last)}, use, error))
            return false;
        std::shared_ptr<StoredRecord> scratch = type.makeBlank();
        scratch->m_context = &context;
        scratch->m_state = RecordState::saved;
        scratch->m_generation = generation;
        int step;
        while ((step = sqlite3_step(use.statement)) == SQLITE_ROW) {
            const qint64 rowId = sqlite3_column_int64(use.statement, 0);
            if (rowId < lowest || rowId > highest)
                continue;
            const qint32 place = placeOf[size_t(quint64(rowId) - quint64(lowest))];
            if (place < 0)
                continue;  // not in the order read before: the check below finds the commit
            if (plan.fields.empty()) {
                const int fieldCount = type.fieldCount();
                for (int i = 0; i < fieldCount; ++i)
                    type.field(i).loadColumn(*scratch, use.statement, i + 1);
            } else {
                for (size_t i = 0; i < plan.fields.size(); ++i)
                    type.field(plan.fields[i]).loadColumn(*scratch, use.statement, int(i) + 1);
            }
            scratch->m_identifier = PersistentIdentifier::permanent(table.scope, rowId);
            visit(place, *scratch);
        }
        return step == SQLITE_DONE;
    };
    ModelContainer &container = *m_container;
    std::vector<QFuture<bool>> helpers;
    for (size_t k = 1; k + 1 < cuts.size(); ++k) {
        const qint64 first = cuts[k];
        const qint64 last = cuts[k + 1] - 1;
        helpers.push_back(QtConcurrent::run([&container, &readPart, first, last] {
            ModelContext context(container);
            if (!context.isValid())
                return false;
            context.limitPageCache(partPageCacheKiB);
            return readPart(context, first, last);
        }));
    }
    bool allRead = readPart(*this, cuts[0], cuts[1] - 1);
    // A part not started yet runs here (the pool may be busy with this very read).
    for (QFuture<bool> &helper : helpers)
        allRead = helper.result() && allRead;
    const qint64 versionAfter = readDataVersion(&versionRead);
    done = allRead && versionRead && versionAfter == versionBefore;
    return {};
}
