#include "stores/TransactionStore.h"
#include "stores/LedgerRead.h"

#include "persistence/ModelContext.h"
#include "persistence/RecordSchema.h"
#include "model/TransactionEntity.h"

#include <QHash>
#include <QLoggingCategory>
#include <QSet>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace {

Q_LOGGING_CATEGORY(lcStartup, "TransactionStore")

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
    // The ledger the window reads first anyway, looked through for old texts: a search of
    // the table for each text would scan every row of it, and they are rare.
    if (!m_ledger->held()) {
        const QList<Transaction> ledger = transactions();
        // The read ahead looked already, in the pool.
        const StartupChecks *checks = m_ledger->startupChecks();
        const bool holdsOldText = checks ? checks->holdsOldText : holdsOldCategoryText(ledger);
        if (m_ledger->held() && !holdsOldText)
            return;
        // Renamed below: no list may hold the old texts.
        m_ledger->drop();
    }
    for (const RenamedCategory &renamed : renamedCategories()) {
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
    // The ledger as values, newest first, read without a stored object per row (or the
    // one the category pass read, while nothing has changed since): they fill the ledger's
    // cache, so the window's start reads the ledger once. Only the copies of a repeated id
    // are fetched as records.
    QList<Transaction> values;
    // The read ahead's look, while its ledger is the one held and in step.
    const std::optional<StartupChecks> checks = m_ledger->takeStartupChecks();
    const bool checked = checks.has_value();
    const bool inStep = m_ledger->inStep() && !m_context.hasChanges();
    if (inStep) {
        values = *m_ledger->held();
    } else {
        auto read = readLedgerValues(m_context, nullptr);
        if (!read) {
            qCWarning(lcStartup) << "duplicate pass: fetch failed:" << read.error().detail();
            return 0;
        }
        values = std::move(read).value();
    }
    const QSet<QUuid> repeated = checked && inStep ? checks->repeated : repeatedIds(values);
    if (repeated.isEmpty()) {
        if (!m_ledger->held())
            m_ledger->hold(std::move(values));
        return 0;
    }
    auto fetched = recordsWithIds(repeated);
    if (!fetched) {
        qCWarning(lcStartup) << "duplicate pass: fetch failed:" << fetched.error().detail();
        return 0;
    }
    // The copies of each id, in row order.
    QHash<QUuid, QList<std::shared_ptr<TransactionEntity>>> copiesById;
    for (const auto &row : std::as_const(fetched.value()))
        copiesById[row->id()].append(row);

    qint64 deleted = 0;
    // The value of the copy that stays, for each id that loses copies.
    QHash<QUuid, Transaction> keptValues;
    for (auto group = copiesById.begin(); group != copiesById.end(); ++group) {
        QList<std::shared_ptr<TransactionEntity>> &copies = group.value();
        if (copies.size() < 2)
            continue;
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
        for (qsizetype i = 1; i < copies.size(); ++i)
            m_context.delete_(copies[i]);
        deleted += copies.size() - 1;
        keptValues.insert(group.key(), kept->toTransaction());
    }
    if (deleted == 0) {
        if (!m_ledger->held())
            m_ledger->hold(std::move(values));
        return 0;
    }
    if (auto saved = m_context.save(); !saved) {
        qCWarning(lcStartup) << "duplicate pass: save failed:" << saved.error().detail();
        return 0;
    }
    invalidateCaches();
    // Of the values of an id that lost copies, the one equal to the kept copy stays.
    QSet<QUuid> placed;
    values.removeIf([&](const Transaction &value) {
        const auto kept = keptValues.constFind(value.id());
        if (kept == keptValues.constEnd())
            return false;
        if (placed.contains(value.id()) || value != *kept)
            return true;
        placed.insert(value.id());
        return false;
    });
    // Should a kept copy have changed since the read, the next read fetches afresh.
    if (placed.size() == keptValues.size())
        m_ledger->hold(std::move(values));
    return deleted;
}
