/*
 * Erases stored data by kind, counts it, deletes chosen transactions and passes backups to the
 * backup service. An erase first marks the records in the shared context, then saves them
 * together, and only then touches settings and the state held by other stores. That order keeps
 * those in step with the records when a delete or the save fails. A backup import likewise reloads
 * only after it has succeeded.
 */
#include "stores/TransactionStore.h"

#include "categorization/LearnedRulesService.h"
#include "categorization/SmartCategorizationService.h"
#include "core/Clock.h"
#include "model/BankAccountEntity.h"
#include "model/ColumnMappingProfile.h"
#include "model/CustomCategoryEntity.h"
#include "model/FinancialEntity.h"
#include "model/InterEntityTransfer.h"
#include "model/LearnedCategoryRule.h"
#include "persistence/ModelContext.h"
#include "model/NetWorthItemEntity.h"
#include "model/NetWorthSnapshotEntity.h"
#include "model/SavingsGoalEntity.h"
#include "model/TransactionEntity.h"
#include "stores/BackupServicing.h"
#include "stores/BankAccountStore.h"
#include "stores/CustomCategoryStore.h"
#include "stores/FinancialEntityStore.h"

namespace {

// Marks every record of the kind for deletion.
StoreResult<void> deleteKind(ModelContext &context, ErasableDataKind kind)
{
    // There is no default case, so a compiler that checks enum switches can point out a kind added
    // without a branch.
    switch (kind) {
    case ErasableDataKind::transactions:
        return context.deleteAll<TransactionEntity>();
    case ErasableDataKind::bankAccounts:
        return context.deleteAll<BankAccountEntity>();
    case ErasableDataKind::customCategories:
        return context.deleteAll<CustomCategoryEntity>();
    case ErasableDataKind::learnedRules:
        return context.deleteAll<LearnedCategoryRule>();
    case ErasableDataKind::savingsGoals:
        return context.deleteAll<SavingsGoalEntity>();
    case ErasableDataKind::netWorth:
        // This kind spans two record types. An error on the items returns before the snapshots are
        // marked, and eraseUserData() then rolls back.
        if (auto items = context.deleteAll<NetWorthItemEntity>(); !items)
            return items;
        return context.deleteAll<NetWorthSnapshotEntity>();
    case ErasableDataKind::importMappings:
        return context.deleteAll<ColumnMappingProfile>();
    }
    return {};
}

// Counts what the user would see as entries, which can be fewer than deleteKind() removes: 3 net
// worth items with 40 snapshots count as 3, while erasing takes all 43.
StoreResult<qint64> countKind(ModelContext &context, ErasableDataKind kind)
{
    switch (kind) {
    case ErasableDataKind::transactions:
        return context.fetchCount(FetchDescriptor<TransactionEntity>());
    case ErasableDataKind::bankAccounts:
        return context.fetchCount(FetchDescriptor<BankAccountEntity>());
    case ErasableDataKind::customCategories:
        return context.fetchCount(FetchDescriptor<CustomCategoryEntity>());
    case ErasableDataKind::learnedRules:
        return context.fetchCount(FetchDescriptor<LearnedCategoryRule>());
    case ErasableDataKind::savingsGoals:
        return context.fetchCount(FetchDescriptor<SavingsGoalEntity>());
    case ErasableDataKind::netWorth:
        // The items only; snapshots are their history.
        return context.fetchCount(FetchDescriptor<NetWorthItemEntity>());
    case ErasableDataKind::importMappings:
        return context.fetchCount(FetchDescriptor<ColumnMappingProfile>());
    }
    return qint64(0);
}

}  // namespace

// An empty set succeeds without touching the context. Otherwise all deletions are marked first and
// stored by a single save.
StoreResult<void> TransactionStore::eraseUserData(const QSet<ErasableDataKind> &kinds)
{
    assertThread();
    if (kinds.isEmpty())
        return {};
    const QList<ErasableDataKind> &all = allCases<ErasableDataKind>();
    // True only when no kind is missing from the set, however the caller put it together.
    const bool everything = std::all_of(all.cbegin(), all.cend(), [&](ErasableDataKind k) { return kinds.contains(k); });

    // All or nothing: a failed delete drops what was already marked.
    const auto fail = [this](const StoreError &error) -> StoreResult<void> {
        m_context.rollback();
        setLastError(error);
        return error;
    };
    // Goes through the list of cases rather than the set, whose hash order is not fixed, so
    // deletions are marked in the same order each time.
    for (ErasableDataKind kind : all) {
        if (!kinds.contains(kind))
            continue;
        if (auto deleted = deleteKind(m_context, kind); !deleted)
            return fail(deleted.error());
    }
    // Entities and the transfers between them belong to no single kind, so they go only with a
    // full erase; leaving out even one kind keeps them.
    if (everything) {
        if (auto deleted = m_context.deleteAll<FinancialEntity>(); !deleted)
            return fail(deleted.error());
        if (auto deleted = m_context.deleteAll<InterEntityTransfer>(); !deleted)
            return fail(deleted.error());
    }
    if (auto saved = m_context.save(); !saved) {
        setLastError(saved.error());
        return saved;
    }

    // The settings go only once the records are gone.
    if (everything) {
        // These settings refer to entities by id and would otherwise name records that were just
        // deleted.
        FinancialEntityStore &entities = *m_financialEntityStore;
        entities.setDefaultEntityId(std::nullopt);
        entities.setLastSelectedEntityId(std::nullopt);
        entities.forgetPlainKeysEntity();
    }
    // The rule service and the two stores below hold state of their own beside the context, so
    // each is told when its records went.
    if (kinds.contains(ErasableDataKind::learnedRules))
        m_categorizationService->learnedRulesService().refreshCache();
    if (kinds.contains(ErasableDataKind::bankAccounts))
        m_bankAccountStore->resetAfterErase();
    if (kinds.contains(ErasableDataKind::customCategories))
        m_customCategoryStore->load();
    invalidateCaches();
    return {};
}

// Passing every case makes the full-erase branch apply, so entities, transfers and entity settings
// go as well.
StoreResult<void> TransactionStore::eraseAllUserData()
{
    const QList<ErasableDataKind> &all = allCases<ErasableDataKind>();
    return eraseUserData(QSet<ErasableDataKind>(all.cbegin(), all.cend()));
}

StoreResult<qint64> TransactionStore::recordCount(ErasableDataKind kind)
{
    assertThread();
    return countKind(m_context, kind);
}

// A kind whose count fails is reported as 0, so a caller that must tell an error from an empty
// kind needs recordCount().
QHash<ErasableDataKind, qint64> TransactionStore::counts(const QList<ErasableDataKind> &kinds)
{
    QHash<ErasableDataKind, qint64> result;
    for (ErasableDataKind kind : kinds)
        result.insert(kind, recordCount(kind).valueOr(0));
    return result;
}

// Marks the rows and removes them in one save. No follow-ups arise here: rules learned from the
// rows stay.
StoreResult<void> TransactionStore::delete_(const QSet<QUuid> &ids)
{
    assertThread();
    // Only the rows asked for are read, not the whole ledger as records.
    auto rows = recordsWithIds(ids);
    if (!rows) {
        setLastError(rows.error());
        return rows.error();
    }
    for (const auto &row : std::as_const(rows.value()))
        m_context.delete_(row);
    return saveAndInvalidate();
}

BackupResult<QByteArray> TransactionStore::exportBackup()
{
    assertThread();
    return m_backupService->exportData(Clock::now());
}

BackupResult<BackupImportSummary> TransactionStore::importBackup(const QByteArray &data)
{
    assertThread();
    BackupResult<BackupImportSummary> imported = m_backupService->importData(data);
    // A failed import returns before the reloads, and its error reaches the caller only through
    // the result, as the last error is not set here.
    if (!imported)
        return imported;
    m_customCategoryStore->load();
    invalidateCaches();
    return imported;
}
