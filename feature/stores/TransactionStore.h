#pragma once

#include "core/Decimal.h"
#include "model/AccountType.h"
#include "model/AnyCategory.h"
#include "model/CountedRows.h"
#include "model/ErasableDataKind.h"
#include "model/SavingsGoal.h"
#include "model/Transaction.h"
#include "model/TransactionCategory.h"
#include "model/TransactionSubcategory.h"
#include "persistence/ModelContext.h"
#include "persistence/StoreResult.h"
#include "stores/BackupServicing.h"
#include "stores/DuplicateDetectionService.h"
#include "stores/EntityLists.h"
#include "stores/HeldLedger.h"
#include "stores/LedgerRead.h"
#include "stores/SavingsGoalStore.h"
#include "stores/StoreFailure.h"
#include "stores/commit/StoredRows.h"
#include "stores/commit/WrittenRows.h"
#include "import/CSVParser.h"
#include "import/CSVStructure.h"
#include "import/ImportResult.h"
#include "model/BankAccount.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QObject>
#include <QPromise>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

enum class MoneyDirection;
class BankAccountStore;
class ColumnMappingStore;
class ContributionSubmitting;
class CustomCategoryStore;
class FinancialEntityStore;
class InterEntityTransfer;
class ModelContainer;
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
// invalidation. A failed fetch answers an empty list and caches nothing. The whole
// ledger is held by stores/HeldLedger (which says how it follows own saves and other
// commits) and read by stores/LedgerRead; the lists by entity are kept by stores/EntityLists.
// Writes: change records, then one save(). A failed save leaves the context rolled back
// (nothing pending), the failure in lastError() and the caches as they were. A
// successful one refreshes as invalidateCaches() does, the held ledger taking the rows
// the save wrote. After another connection's commit, and at the end of a restore or an
// import committed in the pool, the ledger is read again in the pool (refreshInPool()):
// the old list answers until the new one lands with a new refreshTrigger.
// Ownership: the context and the settings are the caller's and must outlive the store;
// the store owns its companions and the injected services.
//
// The operations live in several files: TransactionStore.cpp (this core),
// TransactionStoreStartup.cpp (the start-up passes), TransactionStoreImport.cpp (the
// import road), TransactionStoreCorrections.cpp, TransactionStoreErase.cpp and
// TransactionStoreRecategorize.cpp; the savings
// goals are the SavingsGoalStore's and the import commit's stages stores/commit/'s.
class TransactionStore : public QObject
{
    Q_OBJECT

public:
    // The whole ledger read in the thread pool before the store exists (readAhead()).
    using ReadAhead = LedgerReadAhead;

    // What the store works with beyond the context and settings; each absent one gets
    // its default (no classifier, no widget feed, nobody signed in, no review prompt, the
    // ledger read when first asked).
    struct Services
    {
        std::shared_ptr<ReadAhead> readAhead;
        std::shared_ptr<TransactionClassifying> classifier;
        std::shared_ptr<WidgetFeed> widgetFeed;
        std::shared_ptr<ContributionSubmitting> contributions;
        std::shared_ptr<ReviewGate> reviewGate;
        std::shared_ptr<BackupServicing> backup;
    };

    // Starts reading the ledger in the thread pool, for the first transactions() of a
    // store made later over the container's main context: the window is built meanwhile.
    // GUI thread, after the container opened. The store takes the read only while nothing
    // changed since it started (no rows saved through the main context, nothing pending
    // there, no commit by another connection or program); else it reads as it would have.
    // TillwiseApp starts it as the container opens. It also finds, in the pool, what the
    // start-up passes look for (renamed category texts, ids stored twice).
    // Dropping it unused waits for the read; the container must outlive it.
    static std::shared_ptr<ReadAhead> readAhead(ModelContainer &container) { return startLedgerReadAhead(container); }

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
    SavingsGoalStore &savingsGoalStore() const { return *m_goals; }
    WidgetFeed &widgetFeed() const { return *m_widgetFeed; }
    ReviewGate &reviewGate() const { return *m_reviewGate; }
    BackupServicing &backupService() const { return *m_backupService; }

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
    // Whether transactions() would answer from the cache without reading the store.
    bool hasLoadedTransactions() const { return m_ledger->held() != nullptr; }
    // How often transactions() read the whole ledger on this thread (tests, benchmarks).
    quint64 ledgerReadsOnThisThread() const { return m_ledger->readsOnThisThread(); }
    qint64 transactionCount();
    // The accounts of an entity (for the unassigned id: the accounts without entity);
    // none for no entity.
    std::optional<QSet<QUuid>> accountIds(const std::optional<QUuid> &entityId);
    // The rows of an entity's accounts, plus the rows without account for the default
    // entity (or for the unassigned id while no default is set); everything for none.
    QList<Transaction> transactions(const std::optional<QUuid> &entityId);
    // Whether an entity's rows include those without account: the default entity's (or
    // the unassigned id's while no default is set).
    bool takesRowsWithoutAccount(const QUuid &entityId);
    // The membership rule of transactions(entityId), for work over a copy of the ledger
    // (model/CountedRows.h).
    static bool belongsToEntity(const Transaction &transaction, const QSet<QUuid> &accountIds,
                                bool takesRowsWithoutAccount)
    {
        return belongsToAccounts(transaction, accountIds, takesRowsWithoutAccount);
    }
    QList<Transaction> transactionsForEntity(const std::optional<QUuid> &entityId) { return transactions(entityId); }
    // The currency an entity keeps its money in: its default currency code, normalised;
    // the default entity's for none or the unassigned id; EUR without one.
    QString currencyCode(const std::optional<QUuid> &entityId);
    // The rows of transactions(entityId) in that currency: what a figure adds up. A row
    // in another currency is shown in it but never added to these (no rate is known).
    // The same shared list when every row is in it; cached like transactions(entityId).
    QList<Transaction> countedTransactions(const std::optional<QUuid> &entityId);
    // How many rows of transactions(entityId) countedTransactions() leaves out.
    qsizetype otherCurrencyCount(const std::optional<QUuid> &entityId);
    // Whether a row is in `currencyCode` (compared as normalised).
    static bool isInCurrency(const Transaction &transaction, const QString &currencyCode)
    {
        return CountingRule::isInCurrency(transaction, currencyCode);
    }
    // What countedTransactions() and otherCurrencyCount() give, worked out over a copy of
    // the ledger on any thread (model/CountedRows.h).
    using CountedRows = ::CountedRows;
    static CountedRows countedRows(const QList<Transaction> &ledger, const std::optional<QSet<QUuid>> &accountIds,
                                   bool takesRowsWithoutAccount, const QString &currencyCode)
    {
        return ::countedRows(ledger, CountingRule{accountIds, takesRowsWithoutAccount, currencyCode});
    }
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

    // The entity that owns the account's rows: the account's entity (none for an account
    // without entity or an unknown one); rows without account are the default entity's.
    std::optional<QUuid> owningEntityId(const std::optional<QUuid> &accountId);

    // --- Refresh -----------------------------------------------------------------
    // Empties every cache, replaces refreshTrigger, refreshes the entity store and
    // restarts the widget update. Fetches and saves nothing.
    void invalidateCaches();
    // After bank accounts or entity assignments changed elsewhere: invalidateCaches(), but
    // the ledger stays while no row was written since it was read or patched (a write to
    // the rows through this context by someone else, or by another connection, drops it).
    void refreshAfterEntityChange();
    void bankAccountsDidChange() { refreshAfterEntityChange(); }
    // For a change this context cannot follow row by row (another program's commit, a
    // commit of a pool context): reads the ledger in the thread pool, then refreshes as
    // invalidateCaches() does with the fresh ledger cached, so the window does not read
    // the whole ledger on this thread. Until then the cached ledger, if any, still answers
    // and refreshTrigger() stays (an own save meanwhile changes it, over the list held with
    // the save's rows; the read lands with them too). A newer call takes over a running
    // one. `landed` runs on this thread once the refresh is done; a failed read refreshes
    // as invalidateCaches() does. Nothing runs when the store goes first (it waits for the
    // read).
    void refreshInPool(std::function<void()> landed = {});
    bool isRefreshingInPool() const { return m_ledger->isRefreshingInPool(); }
    // A row another context of this container wrote (stores/commit/WrittenRows.h).
    using WrittenRow = ::WrittenRow;
    // Where the ledger stands as such a commit begins: taken after the committing context
    // opened, so that the two together see every commit of another connection until the
    // write (the context's save tells whether one came after it opened).
    using LedgerMark = HeldLedger::Mark;
    LedgerMark markLedger();
    // The rows that commit inserted (and nothing else) into the cached ledger, instead of
    // reading it again: only when the ledger was what is stored at `mark` and nothing but
    // that commit was noticed since (noticed now); then refreshes as invalidateCaches()
    // does, keeping it. False, and nothing changed, otherwise: the caller reads it again
    // (refreshInPool()). A commit of another connection counted with that one is not seen
    // here: the caller then asks the writing connection (othersCommittedSinceSave())
    // and reads it again too.
    bool takeCommittedRows(const LedgerMark &mark, std::vector<WrittenRow> rows);
    // A row's place in the ledger's order, with its row id: the date, newest first.
    static qint64 ledgerKey(const Transaction &transaction) { return ::ledgerKey(transaction); }
    // Loads the classifier model through the categorisation service.
    void initializeML();

    // --- Start-up passes (TransactionStoreStartup.cpp) ---------------------------
    // Old category texts to their current ones: one save, no invalidation. Logs a failure.
    // Reads the ledger into the cache first and searches the table only when it holds an
    // old text (the cache is dropped then, without a notice).
    void migrateOldCategories();
    // Extra stored copies of one id: the most recently modified copy stays. Returns the
    // number deleted; saves and invalidates only when above 0. Logs a failure (and
    // returns 0 then, as nothing was deleted).
    qint64 removeDuplicateTransactions();

    // --- Import road (TransactionStoreImport.cpp) --------------------------------
    // What a commit did: the rows it inserted, the rows it skipped as already stored,
    // and whether it was refused (another import running) or failed (see lastError());
    // for the rows it inserted, the months they fall in (the first instant of each in the
    // process's zone, oldest first) and the latest of their dates.
    struct CommitOutcome
    {
        qint64 inserted = 0;
        qint64 skipped = 0;
        bool refused = false;
        bool failed = false;
        QList<QDateTime> addedMonths {};
        QDateTime newestAdded {};
    };
    // The CSV front of importFile(); its adaptive parser reads mapped files too.
    CSVParser &csvParser() { return m_csvParser; }
    // Reads a statement file for the preview and stores nothing. The reader is the one
    // StatementFormat::of() chooses (by extension, else by content, else the CSV front).
    // The file (at most StatementFile::maximumBytes) is read and parsed in the pool; the future
    // finishes on this thread with the result, or with none when the file or its reader
    // failed (the error in lastError()). isImporting() is true meanwhile. A newer call
    // drops this one: its future is cancelled and it changes no state.
    QFuture<std::optional<ImportResult>> importFile(const QString &path);
    // Reads the CSV again with the roles the user gave its columns, remembers the mapping
    // for files with these headers, then commits the rows to the account (none: the default)
    // as commitImport() does; reading, matching and the save run in the thread pool. A failed
    // read stores and remembers nothing; a failure is in the outcome and in lastError().
    QFuture<CommitOutcome> importWithMapping(const QByteArray &data, const ColumnMapping &mapping,
                                             const CSVStructure &structure,
                                             const std::optional<QUuid> &accountId = std::nullopt);
    // A file of a known bank layout, stored at once into the default account: no preview,
    // committed as commitImport() commits (rows already stored skipped, the cascade deciding
    // the rest), without the review prompt. Refused while importing; runs on this thread.
    CommitOutcome importCSV(const QString &path);
    CommitOutcome importCSV(const QByteArray &data);
    // Stores the result's rows into the account (none: the default account). Rows already
    // stored are matched as a multiset by signature: the k-th incoming row with a signature
    // skips when at least k stored rows of the account carry it, and fills in its own
    // stored row's missing counterparty account number. One save; on failure nothing is
    // stored and 0 are reported inserted.
    CommitOutcome commitImport(const ImportResult &result, const std::optional<QUuid> &accountId,
                               bool allowsReviewPrompt);
    // A stored row as the duplicate match sees it (stores/commit/StoredRows.h).
    using StoredSignature = ::StoredSignature;
    // Stored rows of the account (the default account also takes rows without account)
    // by signature, each list in fetch order. Reads values, keeps no record.
    StoreResult<QHash<QString, QList<StoredSignature>>> storedSignatures(const std::optional<QUuid> &accountId);
    // The accounts of the list that own at least one stored transaction.
    QSet<QUuid> accountIdsWithTransactions(const QList<BankAccount> &accounts);
    // The preview's duplicate count: compares with the rows the commit would compare with.
    DuplicateCheckResult checkImportForDuplicates(const ImportResult &result, const std::optional<QUuid> &accountId);
    // Its exact and near counts, and the rows stored in another account instead, as a pure
    // function of a copy of the ledger (transactions()), so that a large preview is
    // counted in the thread pool. Any thread.
    static DuplicateCounts countImportDuplicates(const QList<Transaction> &incoming, const QList<Transaction> &ledger,
                                                 const std::optional<QUuid> &accountId);
    QList<DuplicateMatch> checkQuickEntryForDuplicates(const Decimal &amount, const QString &description,
                                                       const QDateTime &date);
    // One hand-entered row. A category the user picked marks the row corrected, so
    // re-categorisation keeps it; without one the cascade decides (a subcategory without
    // a category is dropped). No account given: the default account while any account is
    // active. False on failure (in lastError()).
    bool addTransaction(const Decimal &amount, const QString &description, const QDateTime &date,
                        const std::optional<AnyCategory> &category,
                        const std::optional<TransactionSubcategory> &subcategory,
                        const std::optional<QUuid> &accountId, const std::optional<QString> &note);
    // No category, in either form.
    bool addTransaction(const Decimal &amount, const QString &description, const QDateTime &date, std::nullopt_t,
                        const std::optional<TransactionSubcategory> &subcategory,
                        const std::optional<QUuid> &accountId, const std::optional<QString> &note)
    {
        return addTransaction(amount, description, date, std::optional<AnyCategory>(), subcategory, accountId, note);
    }
    bool addTransaction(const Decimal &amount, const QString &description, const QDateTime &date,
                        const std::optional<TransactionCategory> &category,
                        const std::optional<TransactionSubcategory> &subcategory,
                        const std::optional<QUuid> &accountId, const std::optional<QString> &note);
    // Removes every stored transaction. False on failure.
    bool clearAll();

    // --- Category corrections (TransactionStoreCorrections.cpp) -------------------
    // Each writes the category, marks the row corrected and saves. Only after the save:
    // a built-in category teaches a merchant rule for the row's entity, and a
    // contribution goes out when someone is signed in and the category changed. A row
    // that is not stored is no error.
    StoreResult<void> updateCategory(const QUuid &id, const AnyCategory &category,
                                     std::optional<TransactionSubcategory> subcategory)
    {
        return correctRows(id, {}, Correction::of(category, subcategory));
    }
    StoreResult<void> updateCategory(const QSet<QUuid> &ids, const AnyCategory &category,
                                     std::optional<TransactionSubcategory> subcategory)
    {
        return correctRows(std::nullopt, ids, Correction::of(category, subcategory));
    }
    StoreResult<void> updateCategory(const QUuid &id, TransactionCategory category,
                                     std::optional<TransactionSubcategory> subcategory)
    {
        return correctRows(id, {}, Correction::builtInOf(category, subcategory));
    }
    StoreResult<void> updateCategory(const QSet<QUuid> &ids, TransactionCategory category,
                                     std::optional<TransactionSubcategory> subcategory)
    {
        return correctRows(std::nullopt, ids, Correction::builtInOf(category, subcategory));
    }
    // Rows of the merchant, never corrected by hand, other than `excludingId`, not
    // already in the category and subcategory given. Fetch order; empty on failure.
    QList<std::shared_ptr<TransactionEntity>> findSimilarUncorrected(const QString &merchantKey, const QUuid &excludingId,
                                                                     const QString &expectedCategory,
                                                                     const std::optional<QString> &expectedSubcategory);
    // The rows findSimilarUncorrected() offers after correcting `transaction`.
    QList<std::shared_ptr<TransactionEntity>> similarTransactions(const Transaction &transaction);
    // Stores the transfer and gives each listed row its built-in category, in one save.
    StoreResult<void> recordInterEntityTransfer(const std::shared_ptr<InterEntityTransfer> &transfer,
                                                const QList<QPair<QUuid, TransactionCategory>> &categories);

    // --- Erase, counts, deletion, backup (TransactionStoreErase.cpp) --------------
    // Deletes every record of the kinds in one save; all seven also take the entities,
    // the transfers and the stored entity choices. Any failure leaves everything.
    StoreResult<void> eraseUserData(const QSet<ErasableDataKind> &kinds);
    StoreResult<void> eraseAllUserData();
    StoreResult<void> erase(const QSet<ErasableDataKind> &kinds) { return eraseUserData(kinds); }
    // A failed count counts 0.
    QHash<ErasableDataKind, qint64> counts(const QList<ErasableDataKind> &kinds);
    QHash<ErasableDataKind, qint64> recordCounts(const QList<ErasableDataKind> &kinds) { return counts(kinds); }
    StoreResult<qint64> recordCount(ErasableDataKind kind);
    // Deletes the stored rows with these ids (every copy); links to them stay.
    StoreResult<void> delete_(const QSet<QUuid> &ids);
    StoreResult<void> deleteTransactions(const QSet<QUuid> &ids) { return delete_(ids); }
    BackupResult<QByteArray> exportBackup();
    BackupResult<QByteArray> makeBackup() { return exportBackup(); }
    // On success the custom categories are reloaded and the caches invalidated.
    BackupResult<BackupImportSummary> importBackup(const QByteArray &data);
    BackupResult<BackupImportSummary> restoreBackup(const QByteArray &data) { return importBackup(data); }

    // --- Re-categorisation passes (TransactionStoreRecategorize.cpp) --------------
    // Rows of the account (none: rows without account) whose category the account
    // type would change; empty at once for a type that implies no category.
    QList<std::shared_ptr<TransactionEntity>> transactionsAffectedByAccountType(const std::optional<QUuid> &accountId,
                                                                                AccountType type);
    // Rewrites the chosen rows the type decides; the number rewritten, 0 when not saved.
    qint64 applyAccountType(AccountType type, const QSet<QUuid> &ids);
    // Runs the cascade again over every row not fixed by the user (confidence 1.0 is
    // fixed too); the number rewritten, 0 when not saved.
    qint64 recategorizeAll(bool uncategorizedOnly);

    // --- Totals and period reads ----------------------------------------------------
    // What the ledger's rows add up to, by the rows' own rule (Transaction::countsAsIncome,
    // countsAsSpending); expenses as a negative sum.
    Decimal totalIncome() { return ::totalIncome(transactions()); }
    Decimal totalExpenses() { return -::totalSpending(transactions()); }
    // The active entity's rows (narrowed by the account filter) in the local month of `date`.
    Decimal income(const QDateTime &month);
    Decimal expenses(const QDateTime &month);
    // The ledger by startOfMonth() of each row's date.
    QMap<QDateTime, QList<Transaction>> transactionsByMonth();
    // Stored rows dated from `from` to `to`, both included, newest first; always fetches.
    QList<Transaction> transactions(const QDateTime &from, const QDateTime &to);
    QList<Transaction> activeEntityTransactions() { return transactions(activeEntityId()); }

    // --- Savings goals (SavingsGoalStore, which says what each does) -----------------
    QList<SavingsGoal> savingsGoals(const std::optional<QUuid> &entityId) { return m_goals->savingsGoals(entityId); }
    QList<SavingsGoal> savingsGoals() { return m_goals->savingsGoals(); }
    QList<SavingsGoal> activeSavingsGoals(const std::optional<QUuid> &entityId)
    {
        return m_goals->activeSavingsGoals(entityId);
    }
    QList<SavingsGoal> activeSavingsGoals() { return m_goals->activeSavingsGoals(); }
    QList<SavingsGoal> completedSavingsGoals() { return m_goals->completedSavingsGoals(); }
    std::optional<SavingsGoal> savingsGoal(const QUuid &id) { return m_goals->savingsGoal(id); }
    StoreResult<void> createSavingsGoal(const QString &name, const Decimal &targetAmount,
                                        const std::optional<QDateTime> &deadline, const QString &iconName,
                                        const QString &colorHex, const std::optional<QUuid> &entityId)
    {
        return m_goals->createSavingsGoal(name, targetAmount, deadline, iconName, colorHex, entityId);
    }
    StoreResult<void> createSavingsGoal(const SavingsGoal &goal, const std::optional<QUuid> &entityId)
    {
        return m_goals->createSavingsGoal(goal, entityId);
    }
    StoreResult<void> updateSavingsGoal(const SavingsGoal &goal) { return m_goals->updateSavingsGoal(goal); }
    StoreResult<void> updateSavingsGoalProgress(const QUuid &goalId, const Decimal &addAmount)
    {
        return m_goals->updateSavingsGoalProgress(goalId, addAmount);
    }
    StoreResult<void> archiveSavingsGoal(const QUuid &goalId) { return m_goals->archiveSavingsGoal(goalId); }
    StoreResult<void> completeSavingsGoal(const QUuid &goalId) { return m_goals->completeSavingsGoal(goalId); }
    StoreResult<void> deleteSavingsGoal(const QUuid &goalId) { return m_goals->deleteSavingsGoal(goalId); }
    StoreResult<void> linkTransaction(const QUuid &transactionId, const QUuid &goalId)
    {
        return m_goals->linkTransaction(transactionId, goalId);
    }
    StoreResult<void> unlinkTransaction(const QUuid &transactionId)
    {
        return m_goals->unlinkTransaction(transactionId);
    }
    StoreResult<void> unlinkTransaction(const Transaction &transaction) { return unlinkTransaction(transaction.id()); }
    QList<Transaction> transactionsLinkedTo(const QUuid &goalId) { return m_goals->transactionsLinkedTo(goalId); }
    QList<SavingsGoal> suggestGoalsFor(const Transaction &transaction) { return m_goals->suggestGoalsFor(transaction); }

Q_SIGNALS:
    void isImportingChanged();
    void lastErrorChanged();
    void refreshTriggerChanged();

private:
    void assertThread() const;
    // The end of every write: saves the context; refreshes on success (the held ledger's
    // afterOwnSave()), records the failure in lastError() otherwise.
    StoreResult<void> saveAndInvalidate();
    void invalidate(bool keepLedger);
    // The account-to-entity map, built once per invalidation.
    const QHash<QUuid, QUuid> &accountEntities();

    // One category correction to apply.
    struct Correction
    {
        QString rawValue;
        std::optional<TransactionCategory> builtIn;
        std::optional<TransactionSubcategory> subcategory;
        bool builtInForm = false;  // the forms that take a built-in category

        static Correction of(const AnyCategory &category, std::optional<TransactionSubcategory> subcategory);
        static Correction builtInOf(TransactionCategory category, std::optional<TransactionSubcategory> subcategory);
    };
    // What a correction learns and shares once it is saved.
    struct CorrectionFollowUp
    {
        QString merchantKey;
        std::optional<QUuid> entityId;
        std::optional<TransactionCategory> ruleCategory;
        std::optional<TransactionSubcategory> subcategory;
        MoneyDirection direction;  // of the corrected row's money
        std::optional<std::pair<QString, QString>> contribution;  // previous, new
    };
    CorrectionFollowUp correct(TransactionEntity &row, const Correction &correction);
    void finishCorrections(const QList<CorrectionFollowUp> &followUps);
    // One row by id (none stored: no error), or every stored row whose id is in `ids`.
    StoreResult<void> correctRows(const std::optional<QUuid> &single, const QSet<QUuid> &ids,
                                  const Correction &correction);
    // Marks a commit as running; false (and nothing changed) while an import runs.
    bool startImport();
    // Ends a commit that stored nothing, with its failure.
    CommitOutcome failImport(StoreFailure failure);
    // The end of an importFile() of generation `generation`: nothing when a newer one
    // started, else the state and the future settled.
    void finishImportFile(quint64 generation, QPromise<std::optional<ImportResult>> &promise,
                          std::optional<ImportResult> result, std::optional<StoreFailure> failure);
    // Once one entity's lists were made here, the other entities' are made in the pool
    // over the same ledger, so that an entity switch finds them made; they land only while
    // no list was dropped since and the ledger is the same.
    void prepareEntityListsInPool();
    void scheduleWidgetUpdate();
    void feedWidget(const QList<Transaction> &ledger);
    void sendWidgetUpdate();

    ModelContext &m_context;
    SettingsStore &m_settings;

    bool m_isImporting = false;
    quint64 m_importGeneration = 0;  // of the latest importFile()
    CSVParser m_csvParser;
    std::optional<StoreFailure> m_lastError;
    QUuid m_refreshTrigger;

    // The ledger held in memory and how it follows what is stored.
    std::unique_ptr<HeldLedger> m_ledger;
    std::optional<qint64> m_cachedCount;
    // transactions(entity) and countedTransactions() by entity (the null id for none),
    // with the count left out.
    EntityLists m_entityLists;
    const CountedRows &counted(const std::optional<QUuid> &entityId);
    QHash<QUuid, QSet<QUuid>> m_cachedAccountIds;
    std::optional<QHash<QUuid, QUuid>> m_cachedAccountEntities;
    // Merchant keys of rows already looked at by findSimilarUncorrected().
    struct MerchantKeyEntry
    {
        std::optional<QString> counterparty;
        QString description;
        QString key;
        bool valid = false;
    };
    QHash<QUuid, MerchantKeyEntry> m_merchantKeys;
    const QString &cachedMerchantKey(const QUuid &id, const std::optional<QString> &counterparty,
                                     const QString &description);
    // The stored records with these ids (every copy), in fetch order.
    StoreResult<QList<std::shared_ptr<TransactionEntity>>> recordsWithIds(const QSet<QUuid> &ids);

    // Owned companions, created in this order.
    std::unique_ptr<ColumnMappingStore> m_columnMappingStore;
    std::unique_ptr<SmartCategorizationService> m_categorizationService;
    std::unique_ptr<CustomCategoryStore> m_customCategoryStore;
    std::shared_ptr<ContributionSubmitting> m_contributionService;
    std::unique_ptr<BankAccountStore> m_bankAccountStore;
    std::unique_ptr<FinancialEntityStore> m_financialEntityStore;
    std::unique_ptr<SavingsGoalStore> m_goals;
    std::shared_ptr<WidgetFeed> m_widgetFeed;
    std::shared_ptr<ReviewGate> m_reviewGate;
    std::shared_ptr<BackupServicing> m_backupService;

    // The pending widget update; a member, so nothing fires once the store is gone.
    QTimer m_widgetTimer;
};
