#include "stores/TransactionStore.h"

#include "persistence/ModelContext.h"
#include "persistence/RecordSchema.h"
#include "model/TransactionEntity.h"

#include <QLoggingCategory>
#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

Q_LOGGING_CATEGORY(lcStartup, "TransactionStore")

// Category texts an older version stored, with the text that replaced each.
struct RenamedCategory
{
    const char *old;
    const char *current;
};
constexpr RenamedCategory renamedCategories[] = {
    {"healthcare", "health"},
    {"income", "salary"},
};

bool sameStoredFields(const StoredRecord &a, const StoredRecord &b)
{
    for (const FieldDescriptor &field : a.recordSchema().fields()) {
        if (field.sqlValue(a) != field.sqlValue(b))
            return false;
    }
    return true;
}

}  // namespace

void TransactionStore::migrateOldCategories()
{
    assertThread();
    for (const RenamedCategory &renamed : renamedCategories) {
        const QString old = QString::fromLatin1(renamed.old);
        auto rows = m_context.fetch(FetchDescriptor<TransactionEntity>(TransactionEntity::Field::categoryRawValue == old));
        if (!rows) {
            qCWarning(lcStartup) << "category rename: fetch failed:" << rows.error().detail();
            continue;
        }
        const QString current = QString::fromLatin1(renamed.current);
        for (const auto &row : std::as_const(rows.value()))
            row->setCategoryRawValue(current);
    }
    // Runs before the first read, so no cache holds the old texts.
    if (auto saved = m_context.save(); !saved)
        qCWarning(lcStartup) << "category rename: save failed:" << saved.error().detail();
}

qint64 TransactionStore::removeDuplicateTransactions()
{
    assertThread();
    // Newest first, as the ledger read wants it: the rows that stay fill its cache, so
    // the window's start fetches the ledger once.
    auto rows = m_context.fetch(newestFirst());
    if (!rows) {
        qCWarning(lcStartup) << "duplicate pass: fetch failed:" << rows.error().detail();
        return 0;
    }
    QList<std::shared_ptr<TransactionEntity>> &records = rows.value();
    // The ids sorted with their places: copies of one id end up side by side. A pair per
    // row, where a list per id would cost an allocation per row at the start's peak.
    std::vector<std::pair<QUuid, uint32_t>> byId;
    byId.reserve(size_t(records.size()));
    for (qsizetype i = 0; i < records.size(); ++i)
        byId.emplace_back(records[i]->id(), uint32_t(i));
    std::sort(byId.begin(), byId.end());

    qint64 deleted = 0;
    QSet<const TransactionEntity *> doomed;
    for (size_t start = 0, end = 0; start < byId.size(); start = end) {
        end = start + 1;
        while (end < byId.size() && byId[end].first == byId[start].first)
            ++end;
        if (end - start < 2)
            continue;
        // In fetch order, as the sort kept the places ascending within an id.
        QList<std::shared_ptr<TransactionEntity>> copies;
        for (size_t k = start; k < end; ++k)
            copies.append(records[byId[k].second]);
        // The most recently modified copy holds the user's latest edit.
        std::stable_sort(copies.begin(), copies.end(),
                         [](const auto &a, const auto &b) { return a->modifiedAt() > b->modifiedAt(); });
        const auto &kept = copies.first();
        bool ambiguous = false;
        for (qsizetype i = 1; i < copies.size() && copies[i]->modifiedAt() == kept->modifiedAt(); ++i) {
            if (!sameStoredFields(*copies[i], *kept)) {
                ambiguous = true;
                break;
            }
        }
        // Two different edits stamped at the same time: no copy is known to be the
        // latest, so all stay.
        if (ambiguous)
            continue;
        for (qsizetype i = 1; i < copies.size(); ++i) {
            m_context.delete_(copies[i]);
            doomed.insert(copies[i].get());
        }
        deleted += copies.size() - 1;
    }
    byId = {};
    if (deleted == 0) {
        if (!m_cachedTransactions)
            cacheLedger(records);
        return 0;
    }
    if (auto saved = m_context.save(); !saved) {
        qCWarning(lcStartup) << "duplicate pass: save failed:" << saved.error().detail();
        return 0;
    }
    invalidateCaches();
    records.removeIf([&](const auto &row) { return doomed.contains(row.get()); });
    cacheLedger(records);
    return deleted;
}
