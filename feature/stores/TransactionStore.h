#pragma once

#include "persistence/StoreResult.h"
#include "model/Transaction.h"
#include "stores/StoreFailure.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <memory>
#include <optional>

class BankAccountStore;
class ColumnMappingStore;
class ContributionSubmitting;
class CustomCategoryStore;
class FinancialEntityStore;
class ModelContext;
class ReviewGate;
class SettingsStore;
class SmartCategorizationService;
class TransactionClassifying;
class TransactionEntity;
template<typename R>
struct FetchDescriptor;
class WidgetFeed;

// The first valid instant of the local calendar month of `date` (the date itself when
// the month has no valid instant at all).
QDateTime startOfMonth(const QDateTime &date);

// The ledger's central store: one per window, over one model context. Owns the
// companion stores and hands the ledger out as values, newest first.
//
// Thread: the GUI thread only (asserted).
// Reads: cached until invalidateCaches(); the lists are implicitly shared snapshots, so
// handing one out copies no row and a list a caller keeps stays whole after an
// invalidation. A failed fetch answers an empty list and caches nothing.
// Writes: change records, then one save(). A failed save leaves the context rolled back
// (nothing pending), the failure in lastError() and the caches as they were. A
// successful one is followed by invalidateCaches().
// Ownership: the context and the settings are the caller's and must outlive the store;
// the store owns its companions and the injected services.
//
// The operations live in several files: TransactionStore.cpp (this core),
// TransactionStoreStartup.cpp (the start-up passes), TransactionStoreImport.cpp (the
// import road), TransactionStoreOperations.cpp and TransactionStoreGoals.cpp.
class TransactionStore : public QObject
{
    Q_OBJECT

public:
    // What the store works with beyond the context and settings; each absent one gets
    // its default (no classifier, no widget feed, nobody signed in, no review prompt).
    struct Services
    {
        std::shared_ptr<TransactionClassifying> classifier;
        std::shared_ptr<WidgetFeed> widgetFeed;
        std::shared_ptr<ContributionSubmitting> contributions;
        std::shared_ptr<ReviewGate> reviewGate;
    };

    // How long after the last invalidation the widget feed gets the ledger.
    static constexpr int widgetUpdateDelayMs = 300;

    // Creates the companions; fetches no transaction.
    TransactionStore(ModelContext &modelContext, SettingsStore &settings, Services services = {},
                     QObject *parent = nullptr);
    ~TransactionStore() override;

    ModelContext &modelContext() const { return m_context; }
    SettingsStore &settings() const { return m_settings; }
    ColumnMappingStore &columnMappingStore() const { return *m_columnMappingStore; }
    SmartCategorizationService &categorizationService() const { return *m_categorizationService; }
    CustomCategoryStore &customCategoryStore() const { return *m_customCategoryStore; }
    ContributionSubmitting &contributionService() const { return *m_contributionService; }
    BankAccountStore &bankAccountStore() const { return *m_bankAccountStore; }
    FinancialEntityStore &financialEntityStore() const { return *m_financialEntityStore; }
    WidgetFeed &widgetFeed() const { return *m_widgetFeed; }
    ReviewGate &reviewGate() const { return *m_reviewGate; }

    // --- State -------------------------------------------------------------------
    bool isImporting() const { return m_isImporting; }
    void setImporting(bool importing);
    // The latest failure of a write; replaced by each new failure.
    const std::optional<StoreFailure> &lastError() const { return m_lastError; }
    // Notifies on every call, also with an equal error; none clears it.
    void setLastError(std::optional<StoreFailure> error);
    // Changes on every invalidation; views recompute when it does.
    QUuid refreshTrigger() const { return m_refreshTrigger; }
    QUuid dataVersion() const { return m_refreshTrigger; }

    // --- Reads -------------------------------------------------------------------
    // The whole ledger, newest first.
    QList<Transaction> transactions();
    QList<Transaction> allTransactions() { return transactions(); }
    qint64 transactionCount();
    // The accounts of an entity (for the unassigned id: the accounts without entity);
    // none for no entity.
    std::optional<QSet<QUuid>> accountIds(const std::optional<QUuid> &entityId);
    // The rows of an entity's accounts, plus the rows without account for the default
    // entity (or for the unassigned id while no default is set); everything for none.
    QList<Transaction> transactions(const std::optional<QUuid> &entityId);
    QList<Transaction> transactionsForEntity(const std::optional<QUuid> &entityId) { return transactions(entityId); }
    // The account's entity; the default entity for none, an unknown account or an
    // account without entity.
    std::optional<QUuid> entityId(const std::optional<QUuid> &accountId);

    // --- Active entity -----------------------------------------------------------
    std::optional<QUuid> activeEntityId();
    // The active entity's rows narrowed by the account filter.
    QList<Transaction> filteredTransactions();
    // Every bank account (archived ones too) of type business.
    QSet<QUuid> businessAccountIds();
    // The active entity's rows; without one, the ledger without business accounts' rows.
    QList<Transaction> personalTransactions();
    // Moves the accounts without entity that are not in `previousIds` to the active
    // entity (not under the unassigned selection), then refreshes when any moved.
    void adoptNewAccountsIntoActiveEntity(const QSet<QUuid> &previousIds);

    // --- Refresh -----------------------------------------------------------------
    // Empties every cache, replaces refreshTrigger, refreshes the entity store and
    // restarts the widget update. Fetches and saves nothing.
    void invalidateCaches();
    // After bank accounts or entity assignments changed elsewhere.
    void refreshAfterEntityChange();
    void bankAccountsDidChange() { refreshAfterEntityChange(); }
    // Loads the classifier model through the categorisation service.
    void initializeML();

    // --- Start-up passes (TransactionStoreStartup.cpp) ---------------------------
    // Old category texts to their current ones: one save, no invalidation. Logs a failure.
    void migrateOldCategories();
    // Extra stored copies of one id: the most recently modified copy stays. Returns the
    // number deleted; saves and invalidates only when above 0. Logs a failure (and
    // returns 0 then, as nothing was deleted).
    qint64 removeDuplicateTransactions();

    // --- Import road (TransactionStoreImport.cpp) --------------------------------

    // --- Corrections, erase, transfers, totals (TransactionStoreOperations.cpp) ---

    // --- Savings goals (TransactionStoreGoals.cpp) -------------------------------

Q_SIGNALS:
    void isImportingChanged();
    void lastErrorChanged();
    void refreshTriggerChanged();

private:
    void assertThread() const;
    // The end of every write: saves the context; invalidates on success, records the
    // failure in lastError() otherwise.
    StoreResult<void> saveAndInvalidate();
    static const FetchDescriptor<TransactionEntity> &newestFirst();
    // Fills the ledger cache from records in newest-first order.
    QList<Transaction> cacheLedger(QList<std::shared_ptr<TransactionEntity>> records);
    void scheduleWidgetUpdate();
    void sendWidgetUpdate();

    ModelContext &m_context;
    SettingsStore &m_settings;

    bool m_isImporting = false;
    std::optional<StoreFailure> m_lastError;
    QUuid m_refreshTrigger;

    std::optional<QList<Transaction>> m_cachedTransactions;
    std::optional<qint64> m_cachedCount;
    QHash<QUuid, QList<Transaction>> m_cachedEntityTransactions;
    QHash<QUuid, QSet<QUuid>> m_cachedAccountIds;
    std::optional<QHash<QUuid, QUuid>> m_cachedAccountEntities;
    // The records behind the latest ledger read, kept across invalidations: the context
    // then refreshes the objects it knows instead of building every row anew.
    QList<std::shared_ptr<TransactionEntity>> m_ledgerRecords;

    // Owned companions, created in this order.
    std::unique_ptr<ColumnMappingStore> m_columnMappingStore;
    std::unique_ptr<SmartCategorizationService> m_categorizationService;
    std::unique_ptr<CustomCategoryStore> m_customCategoryStore;
    std::shared_ptr<ContributionSubmitting> m_contributionService;
    std::unique_ptr<BankAccountStore> m_bankAccountStore;
    std::unique_ptr<FinancialEntityStore> m_financialEntityStore;
    std::shared_ptr<WidgetFeed> m_widgetFeed;
    std::shared_ptr<ReviewGate> m_reviewGate;

    // The pending widget update; a member, so nothing fires once the store is gone.
    QTimer m_widgetTimer;
};
