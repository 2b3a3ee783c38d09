#include "stores/TransactionStore.h"
#include "stores/EntityLists.h"
#include "stores/LedgerRead.h"

#include "core/CurrencyCode.h"
#include "stores/TransactionStoreImportInPool.h"

#include "categorization/SmartCategorizationService.h"
#include "core/CalendarDates.h"
#include "core/Clock.h"
#include "core/PoolHandOut.h"
#include "categorization/TransactionClassifying.h"
#include "import/ColumnMappingStore.h"
#include "model/AccountType.h"
#include "model/BankAccount.h"
#include "persistence/ModelContext.h"
#include "model/TransactionEntity.h"
#include "model/TransactionEntryLimits.h"
#include "stores/BankAccountStore.h"
#include "backend/ContributionSubmitting.h"
#include "stores/CustomCategoryStore.h"
#include "stores/FinancialEntityStore.h"
#include "stores/ReviewGate.h"
#include "stores/SavingsGoalStore.h"
#include "stores/WidgetFeed.h"

#include <QDate>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>
#include <QThread>
#include <QTime>

QDateTime startOfMonth(const QDateTime &date)
{
    // One month cut for the whole program, in the process's calendar.
    return CalendarDates::startOfMonth(date, CalendarDates::current());
}

TransactionStore::TransactionStore(ModelContext &modelContext, SettingsStore &settings, Services services,
                                   QObject *parent)
    : QObject(parent),
      m_context(modelContext),
      m_settings(settings),
      m_refreshTrigger(QUuid::createUuid())
{
    m_columnMappingStore = std::make_unique<ColumnMappingStore>(m_context);
    m_categorizationService = std::make_unique<SmartCategorizationService>(m_context, std::move(services.classifier));
    // Its constructor loads the list.
    m_customCategoryStore = std::make_unique<CustomCategoryStore>(m_context);
    m_contributionService = services.contributions ? std::move(services.contributions)
                                                   : std::make_shared<NoContributionService>();
    m_bankAccountStore = std::make_unique<BankAccountStore>(m_context, m_settings);
    m_financialEntityStore = std::make_unique<FinancialEntityStore>(m_context, m_settings);
    // Its writes end in this store's save, so the cached ledger takes the rows they change.
    m_goals = std::make_unique<SavingsGoalStore>(m_context, *m_financialEntityStore,
                                                 [this] { return saveAndInvalidate(); });
    m_widgetFeed = services.widgetFeed ? std::move(services.widgetFeed) : std::make_shared<NoWidgetFeed>();
    m_reviewGate = services.reviewGate ? std::move(services.reviewGate) : std::make_shared<NoReviewGate>();
    m_backupService = services.backup ? std::move(services.backup) : std::make_shared<NoBackupService>();
    m_readAhead = std::move(services.readAhead);

    m_widgetTimer.setSingleShot(true);
    m_widgetTimer.setTimerType(Qt::PreciseTimer);
    m_widgetTimer.setInterval(widgetUpdateDelayMs);
    connect(&m_widgetTimer, &QTimer::timeout, this, &TransactionStore::sendWidgetUpdate);

    // Another connection committed (the command line, another window): the ledger is read
    // again in the pool, and the window keeps what it shows until then.
    connect(&m_context, &ModelContext::remoteChange, this, [this] { refreshInPool(); });
    // A commit of another context of the container: whoever made it invalidates; until
    // then no own save patches a ledger that lacks its rows.
    connect(&m_context, &ModelContext::localChange, this, [this] { m_ledgerInStep = false; });
    connect(&m_context, &ModelContext::didSave, this, &TransactionStore::contextDidSave);
    // A saved or removed account may join an entity or have none: the lists by entity and
    // the entity store's accounts without entity follow at once, not at the next import.
    connect(m_bankAccountStore.get(), &BankAccountStore::changed, this, [this] {
        m_cachedAccountIds.clear();
        m_cachedAccountEntities.reset();
        m_entityLists.drop(false);
        m_financialEntityStore->refresh();
    });
    // A goal's write that failed before its save is this store's latest failure too.
    connect(m_goals.get(), &SavingsGoalStore::lastErrorChanged, this, [this] { setLastError(*m_goals->lastError()); });
}

TransactionStore::~TransactionStore()
{
    // An import still being committed in the pool is finished, not dropped.
    finishCommitInPool(*this);
}

void TransactionStore::assertThread() const
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "TransactionStore", "used off the GUI thread");
}

void TransactionStore::setImporting(bool importing)
{
    assertThread();
    if (m_isImporting == importing)
        return;
    m_isImporting = importing;
    Q_EMIT isImportingChanged();
}

void TransactionStore::setLastError(std::optional<StoreFailure> error)
{
    assertThread();
    m_lastError = std::move(error);
    Q_EMIT lastErrorChanged();
}

StoreResult<void> TransactionStore::saveAndInvalidate()
{
    StoreResult<void> saved = saveOwn([this] { return m_context.save(); });
    if (!saved) {
        setLastError(saved.error());
        return saved;
    }
    afterOwnSave();
    return saved;
}

bool TransactionStore::ledgerInStep() const
{
    return m_cachedTransactions && m_ledgerInStep && m_ledgerCommits == m_context.noticedCommits();
}

void TransactionStore::dropLedger()
{
    ++m_ledgerEpoch;
    m_cachedTransactions.reset();
    m_cachedRowIds = {};
    m_cachedKeys = {};
    m_ledgerInStep = false;
    m_ledgerLacksContextSave = false;
}

void TransactionStore::contextDidSave()
{
    const ModelContext::SaveSummary &summary = m_context.lastSave();
    const ModelContext::SavedRows *rows = summary.rowsOf<TransactionEntity>();
    if (!m_ownSave) {
        // Someone else wrote rows through this context: the next invalidation reads them,
        // and so does the next own save, here, as whoever wrote them expects them then.
        if (rows) {
            m_ledgerInStep = false;
            m_ledgerLacksContextSave = m_cachedTransactions.has_value();
            if (m_poolReading)
                m_poolReadStale = true;
        }
        return;
    }
    if (m_ledgerLacksContextSave) {
        dropLedger();
        return;
    }
    // An emptied table: whatever is left is read again, as before (and a read under way,
    // which may hold the old rows, no longer lands).
    if (rows && rows->cleared) {
        if (m_cachedTransactions || m_poolReading)
            dropLedger();
        return;
    }
    // A read under way may have been made before this save: it takes the rows when it lands,
    // or is made again when it may lack another connection's commit this save met.
    const bool lands = poolReadLands();
    if (lands) {
        if (summary.followsOtherCommit)
            m_poolReadStale = true;
        if (rows) {
            for (const std::vector<qint64> *ids : {&rows->inserted, &rows->changed, &rows->deleted})
                m_poolReadTouched.insert(m_poolReadTouched.end(), ids->cbegin(), ids->cend());
        }
    }
    if (m_cachedTransactions) {
        const bool inStep = !summary.followsOtherCommit && ledgerInStep();
        if (rows && !patchLedger(*rows)) {
            // In step and nothing read in the pool: read again here, as before. Otherwise the
            // list held answers until the read in the pool lands, which then holds the rows.
            if (inStep && !lands) {
                dropLedger();
                return;
            }
            if (lands)
                m_poolReadStale = true;
        }
        // A list patched out of step stays out of step (the patch keeps m_ledgerCommits).
        if (!inStep)
            m_ledgerInStep = false;
    }
    if (lands)
        m_poolReadEpoch = m_ledgerEpoch;
}

bool TransactionStore::patchLedger(const ModelContext::SavedRows &rows)
{
    if (!patchLedger(rows, *m_cachedTransactions, m_cachedRowIds, m_cachedKeys))
        return false;
    ++m_ledgerEpoch;
    return true;
}

bool TransactionStore::patchLedger(const ModelContext::SavedRows &rows, QList<Transaction> &ledger,
                                   std::vector<qint64> &ledgerRowIds, std::vector<qint64> &ledgerKeys)
{
    const size_t size = size_t(ledger.size());
    // An emptied table, or so many rows that reading them one by one costs more than the
    // whole ledger.
    const size_t written = rows.inserted.size() + rows.changed.size();
    if (rows.cleared || written > size / 2 + 64 || ledgerRowIds.size() != size || ledgerKeys.size() != size)
        return false;

    std::vector<qint64> wanted;
    wanted.reserve(written);
    wanted.insert(wanted.end(), rows.inserted.cbegin(), rows.inserted.cend());
    wanted.insert(wanted.end(), rows.changed.cbegin(), rows.changed.cend());
    auto fresh = m_context.fetchStoredRows<TransactionEntity>(
        wanted, [](const TransactionEntity &row) { return row.toTransaction(); });
    if (!fresh)
        return false;
    // The stored rows' keys are kept beside them; only the written rows' are computed.
    std::vector<WrittenRow> incoming;
    incoming.reserve(size_t(fresh.value().size()));
    for (auto &[rowId, value] : fresh.value())
        incoming.push_back({ledgerKey(value), rowId, std::move(value)});
    sortForLedger(incoming);
    std::vector<qint64> gone;
    gone.reserve(rows.changed.size() + rows.deleted.size());
    gone.insert(gone.end(), rows.changed.cbegin(), rows.changed.cend());
    gone.insert(gone.end(), rows.deleted.cbegin(), rows.deleted.cend());
    return mergeIntoLedger(std::move(incoming), std::move(gone), ledger, ledgerRowIds, ledgerKeys);
}

void TransactionStore::afterOwnSave()
{
    // What contextDidSave() kept stays: in step, or patched while a read in the pool brings
    // what is stored. Reading it here would hold this thread for the whole ledger.
    const bool held = m_cachedTransactions.has_value();
    const bool lands = poolReadLands();
    const bool inStep = ledgerInStep();
    invalidate(held);
    if (lands)
        m_poolReadEpoch = m_ledgerEpoch;
    else if (held && !inStep)
        readLedgerInPool(true);
}

TransactionStore::LedgerMark TransactionStore::markLedger()
{
    assertThread();
    // Another connection's commit not noticed yet is noticed now (and the ledger read again).
    m_context.checkForRemoteChanges();
    return LedgerMark{ledgerInStep() && !m_poolReading && !m_ledgerLacksContextSave, m_ledgerEpoch,
                      m_context.noticedCommits()};
}

bool TransactionStore::takeCommittedRows(const LedgerMark &mark, std::vector<WrittenRow> rows)
{
    assertThread();
    // Another connection's commit not noticed yet is noticed now (and the ledger read
    // again); one the store's context counted with this commit, only the writing
    // connection tells (the caller asks it after this).
    m_context.checkForRemoteChanges();
    // The commit itself is the one change noticed since the mark; the list is the one
    // marked, and no read under way would land over it.
    if (!mark.inStep || !m_cachedTransactions || m_ledgerEpoch != mark.epoch || m_poolReading
        || m_ledgerLacksContextSave || m_context.noticedCommits() != mark.commits + 1)
        return false;
    if (!mergeIntoLedger(std::move(rows), {}, *m_cachedTransactions, m_cachedRowIds, m_cachedKeys))
        return false;
    ++m_ledgerEpoch;
    m_ledgerCommits = m_context.noticedCommits();
    m_ledgerInStep = true;
    invalidate(true);
    return true;
}

// --- Reads ---------------------------------------------------------------------------

QList<Transaction> TransactionStore::transactions()
{
    assertThread();
    if (m_cachedTransactions)
        return *m_cachedTransactions;
    if (m_readAhead && takeReadAhead())
        return *m_cachedTransactions;
    // Read with changes pending, the list holds rows that are not stored: no save patches it.
    const bool inStep = !m_context.hasChanges();
    const quint64 commits = m_context.noticedCommits();
    std::vector<qint64> rowIds;
    ++m_ledgerReadsHere;
    auto rows = readLedger(&rowIds);
    if (!rows)
        return {};
    ++m_ledgerEpoch;
    m_cachedTransactions = std::move(rows).value();
    m_cachedRowIds = std::move(rowIds);
    m_cachedKeys.clear();
    m_cachedKeys.reserve(m_cachedRowIds.size());
    for (const Transaction &transaction : std::as_const(*m_cachedTransactions))
        m_cachedKeys.push_back(ledgerKey(transaction));
    // A commit noticed by the read itself is told by remoteChange(), which drops the list.
    m_ledgerInStep = inStep && commits == m_context.noticedCommits();
    m_ledgerCommits = commits;
    m_ledgerLacksContextSave = false;
    return *m_cachedTransactions;
}

StoreResult<QList<Transaction>> TransactionStore::readLedger(std::vector<qint64> *rowIds)
{
    return readLedgerValues(m_context, rowIds);
}

qint64 TransactionStore::transactionCount()
{
    assertThread();
    if (m_cachedCount)
        return *m_cachedCount;
    auto counted = m_context.fetchCount(FetchDescriptor<TransactionEntity>());
    if (!counted)
        return m_cachedTransactions ? m_cachedTransactions->size() : 0;
    m_cachedCount = counted.value();
    return counted.value();
}

std::optional<QSet<QUuid>> TransactionStore::accountIds(const std::optional<QUuid> &entityId)
{
    assertThread();
    if (!entityId)
        return std::nullopt;
    if (auto cached = m_cachedAccountIds.constFind(*entityId); cached != m_cachedAccountIds.constEnd())
        return *cached;
    QSet<QUuid> ids;
    if (*entityId == FinancialEntityStore::unassignedID()) {
        ids = m_financialEntityStore->unassignedAccountIds();
    } else {
        // An account without entity never belongs to the default entity here.
        for (const BankAccount &account : m_bankAccountStore->allAccounts()) {
            if (account.entityId() == entityId)
                ids.insert(account.id());
        }
    }
    m_cachedAccountIds.insert(*entityId, ids);
    return ids;
}

QList<Transaction> TransactionStore::transactions(const std::optional<QUuid> &entityId)
{
    assertThread();
    const std::optional<QSet<QUuid>> accounts = accountIds(entityId);
    if (!accounts)
        return transactions();
    if (const QList<Transaction> *cached = m_entityLists.rows(*entityId))
        return *cached;
    return m_entityLists.keepRows(*entityId,
                                  entityRows(transactions(), *accounts, takesRowsWithoutAccount(*entityId)));
}

QString TransactionStore::currencyCode(const std::optional<QUuid> &entityId)
{
    assertThread();
    std::shared_ptr<FinancialEntity> entity = m_financialEntityStore->entity(entityId);
    if (!entity)
        entity = m_financialEntityStore->entity(m_financialEntityStore->defaultEntityId());
    return entity ? normalizedCurrencyCode(entity->defaultCurrencyCode()) : QStringLiteral("EUR");
}

const TransactionStore::CountedRows &TransactionStore::counted(const std::optional<QUuid> &entityId)
{
    assertThread();
    const QUuid key = entityId.value_or(QUuid());
    if (const CountedRows *cached = m_entityLists.counted(key))
        return *cached;
    // Over the entity's own (cached) rows, which every row of belongs to.
    CountingRule rule;
    rule.currencyCode = currencyCode(entityId);
    const CountedRows &made = m_entityLists.keepCounted(key, ::countedRows(transactions(entityId), rule));
    prepareEntityListsInPool();
    return made;
}

void TransactionStore::prepareEntityListsInPool()
{
    // Once per set of lists, and only over a ledger held.
    if (m_entityLists.isPrepared() || !m_cachedTransactions)
        return;
    std::vector<EntityLists::Wanted> wanted;
    for (const auto &entity : m_financialEntityStore->allEntities()) {
        const QUuid id = entity->id();
        if (m_entityLists.counted(id))
            continue;
        const std::optional<QSet<QUuid>> accounts = accountIds(id);
        if (!accounts)
            continue;
        EntityLists::Wanted one;
        one.id = id;
        one.accounts = *accounts;
        one.withoutAccount = takesRowsWithoutAccount(id);
        one.rule.currencyCode = currencyCode(id);
        if (const QList<Transaction> *rows = m_entityLists.rows(id)) {
            one.rows = *rows;
            one.hasRows = true;
        }
        wanted.push_back(std::move(one));
    }
    const quint64 epoch = m_ledgerEpoch;
    m_entityLists.prepareInPool(*this, *m_cachedTransactions, std::move(wanted),
                                [this, epoch] { return epoch == m_ledgerEpoch && m_cachedTransactions.has_value(); });
}

QList<Transaction> TransactionStore::countedTransactions(const std::optional<QUuid> &entityId)
{
    return counted(entityId).rows;
}

qsizetype TransactionStore::otherCurrencyCount(const std::optional<QUuid> &entityId)
{
    return counted(entityId).otherCurrency;
}

bool TransactionStore::takesRowsWithoutAccount(const QUuid &entityId)
{
    const std::optional<QUuid> defaultEntity = m_financialEntityStore->defaultEntityId();
    return defaultEntity == entityId || (entityId == FinancialEntityStore::unassignedID() && !defaultEntity);
}

const QHash<QUuid, QUuid> &TransactionStore::accountEntities()
{
    if (!m_cachedAccountEntities) {
        QHash<QUuid, QUuid> map;
        // With two stored accounts of one id, the first keeps its entity.
        for (const BankAccount &account : m_bankAccountStore->allAccounts()) {
            if (account.entityId() && !map.contains(account.id()))
                map.insert(account.id(), *account.entityId());
        }
        m_cachedAccountEntities = std::move(map);
    }
    return *m_cachedAccountEntities;
}

std::optional<QUuid> TransactionStore::entityId(const std::optional<QUuid> &accountId)
{
    assertThread();
    if (!accountId)
        return m_financialEntityStore->defaultEntityId();
    const QHash<QUuid, QUuid> &map = accountEntities();
    if (auto found = map.constFind(*accountId); found != map.constEnd())
        return *found;
    return m_financialEntityStore->defaultEntityId();
}

std::optional<QUuid> TransactionStore::owningEntityId(const std::optional<QUuid> &accountId)
{
    assertThread();
    if (!accountId)
        return m_financialEntityStore->defaultEntityId();
    const QHash<QUuid, QUuid> &map = accountEntities();
    if (auto found = map.constFind(*accountId); found != map.constEnd())
        return *found;
    return std::nullopt;
}

// --- Active entity -------------------------------------------------------------------

std::optional<QUuid> TransactionStore::activeEntityId()
{
    assertThread();
    return m_financialEntityStore->activeEntityId();
}

QList<Transaction> TransactionStore::filteredTransactions()
{
    return m_bankAccountStore->applyFilter(transactions(activeEntityId()));
}

QSet<QUuid> TransactionStore::businessAccountIds()
{
    assertThread();
    QSet<QUuid> ids;
    for (const BankAccount &account : m_bankAccountStore->allAccounts()) {
        if (account.accountType() == AccountType::business)
            ids.insert(account.id());
    }
    return ids;
}

QList<Transaction> TransactionStore::personalTransactions()
{
    assertThread();
    if (const std::optional<QUuid> active = activeEntityId())
        return transactions(active);
    const QSet<QUuid> business = businessAccountIds();
    if (business.isEmpty())
        return transactions();
    QList<Transaction> list;
    for (const Transaction &transaction : transactions()) {
        if (!transaction.accountId() || !business.contains(*transaction.accountId()))
            list.append(transaction);
    }
    return list;
}

void TransactionStore::adoptNewAccountsIntoActiveEntity(const QSet<QUuid> &previousIds)
{
    assertThread();
    const std::optional<QUuid> active = activeEntityId();
    if (!active || *active == FinancialEntityStore::unassignedID())
        return;
    bool assigned = false;
    for (const BankAccount &account : m_bankAccountStore->allAccounts()) {
        if (previousIds.contains(account.id()) || account.entityId())
            continue;
        // The entity store reports its own failure.
        if (m_financialEntityStore->assign(account.id(), active))
            assigned = true;
    }
    if (assigned)
        refreshAfterEntityChange();
}

// --- Refresh -------------------------------------------------------------------------

void TransactionStore::invalidateCaches()
{
    invalidate(false);
}

void TransactionStore::invalidate(bool keepLedger)
{
    assertThread();
    if (!keepLedger)
        dropLedger();
    m_cachedCount.reset();
    m_entityLists.drop(true);
    m_cachedAccountIds.clear();
    m_cachedAccountEntities.reset();
    m_refreshTrigger = QUuid::createUuid();
    Q_EMIT refreshTriggerChanged();
    m_financialEntityStore->refresh();
    scheduleWidgetUpdate();
}

void TransactionStore::refreshAfterEntityChange()
{
    assertThread();
    m_bankAccountStore->refresh();
    // Accounts and entities are not in the ledger's values: a ledger still in step with
    // the store stays, the lists by entity are made again from it.
    invalidate(ledgerInStep() && !m_context.hasChanges());
}

void TransactionStore::scheduleWidgetUpdate()
{
    // Restarting replaces the pending update: a burst of changes feeds the widget once,
    // from the ledger after the last of them.
    m_widgetTimer.start();
}

void TransactionStore::feedWidget(const QList<Transaction> &ledger)
{
    // The widget's figures add what a section without entity adds.
    CountingRule rule;
    rule.currencyCode = currencyCode(std::nullopt);
    m_widgetFeed->update(::countedRows(ledger, rule).rows);
}

void TransactionStore::sendWidgetUpdate()
{
    // Without a widget the whole ledger would be read for nobody.
    if (!m_widgetFeed->takesUpdates())
        return;
    if (m_cachedTransactions)
        feedWidget(*m_cachedTransactions);
    else if (!m_poolReading)  // a read under way feeds the widget when it lands
        readLedgerInPool(false);
}

bool TransactionStore::takeReadAhead()
{
    const std::shared_ptr<ReadAhead> ahead = std::exchange(m_readAhead, nullptr);
    ahead->read.waitForFinished();
    std::shared_ptr<PoolLedger> read = ahead->read.takeResult();
    // A commit the main context has not polled for yet is noticed now, as a read here
    // would notice it.
    m_context.checkForRemoteChanges();
    const bool usable = &ahead->context == &m_context && !ahead->rowsSaved && !m_context.hasChanges()
                        && m_context.noticedCommits() == ahead->commits && read && read->rows;
    if (!usable) {
        releaseInPool(std::move(read));
        return false;
    }
    ++m_ledgerEpoch;
    m_cachedTransactions = std::move(read->rows).value();
    m_cachedRowIds = std::move(read->rowIds);
    m_cachedKeys = std::move(read->keys);
    m_startupChecks = std::move(read->checks);
    if (m_startupChecks)
        m_startupChecks->epoch = m_ledgerEpoch;
    // What is stored, with nothing pending and no commit since: as a read here would be.
    m_ledgerInStep = true;
    m_ledgerCommits = ahead->commits;
    m_ledgerLacksContextSave = false;
    return true;
}

namespace {

// The most rows of own saves a read landing from the pool takes by row id on this thread;
// beyond, it is read again there.
constexpr size_t maximumRowsPatchedOnLanding = 2048;

} // namespace

void TransactionStore::refreshInPool(std::function<void()> landed)
{
    assertThread();
    if (landed)
        m_refreshLanded.push_back(std::move(landed));
    readLedgerInPool(true);
}

void TransactionStore::readLedgerInPool(bool announce)
{
    // A newer read takes over; an older one that was to refresh still does, through this.
    m_refreshInPool = m_refreshInPool || announce;
    m_poolReading = true;
    const quint64 generation = ++m_poolReadGeneration;
    m_poolReadEpoch = m_ledgerEpoch;
    m_poolReadTouched.clear();
    m_poolReadStale = false;
    const quint64 commits = m_context.noticedCommits();
    ModelContainer &container = m_context.container();
    // The store's end waits for the read, which uses the store's container.
    runInPool(
        *this, [&container] { return readPoolLedger(container); },
        [this, generation, commits](QFuture<std::shared_ptr<PoolLedger>> finished) {
            // Out of the watcher's keeping: a read that does not land (a newer one under way,
            // read again) is freed in the pool, not by the watcher on this thread.
            auto read = std::make_shared<PoolLedger>(std::move(*finished.result()));
            poolLedgerRead(generation, commits, *read);
            releaseInPool(std::move(read));
        },
        OwnerEnd::waits);
}

void TransactionStore::poolLedgerRead(quint64 generation, quint64 commits, PoolLedger &read)
{
    if (generation != m_poolReadGeneration)
        return;  // a newer read is under way and lands in its turn
    const bool readOk = bool(read.rows);
    // Only on the ledger the read started from, or on what own saves made of it since: a
    // read on this thread or an invalidation since then is as new.
    const bool lands = readOk && m_poolReadEpoch == m_ledgerEpoch;
    if (lands && !m_poolReadStale && !m_poolReadTouched.empty()) {
        // The own saves since the read started, which it may or may not hold: each of their
        // rows as stored now, or gone. Few rows, read by row id on this thread.
        ModelContext::SavedRows saved;
        saved.changed = std::move(m_poolReadTouched);
        m_poolReadTouched.clear();
        std::sort(saved.changed.begin(), saved.changed.end());
        saved.changed.erase(std::unique(saved.changed.begin(), saved.changed.end()), saved.changed.end());
        if (saved.changed.size() > maximumRowsPatchedOnLanding
            || !patchLedger(saved, read.rows.value(), read.rowIds, read.keys))
            m_poolReadStale = true;
    }
    if (lands && m_poolReadStale) {
        // Read again in the pool; the list held keeps answering.
        readLedgerInPool(m_refreshInPool);
        return;
    }
    const bool announce = m_refreshInPool;
    m_poolReading = false;
    m_refreshInPool = false;
    m_poolReadTouched.clear();
    if (lands) {
        ++m_ledgerEpoch;
        // The lists it replaces go in the pool: freeing 100,000 rows takes tens of
        // milliseconds, more than a frame of this thread.
        if (m_cachedTransactions || !m_entityLists.isEmpty()) {
            QThreadPool::globalInstance()->start(
                [old = std::exchange(m_cachedTransactions, std::nullopt), lists = m_entityLists.release()]() mutable {
                    old.reset();
                    lists = {};
                });
        } else {
            m_entityLists.release();
        }
        m_cachedTransactions = std::move(read.rows).value();
        m_cachedRowIds = std::move(read.rowIds);
        m_cachedKeys = std::move(read.keys);
        // What is stored, not what this context has pending; a commit noticed meanwhile
        // may be missing from it, so no save patches it then.
        m_ledgerCommits = commits;
        m_ledgerInStep = commits == m_context.noticedCommits();
        m_ledgerLacksContextSave = false;  // such a save meanwhile made it read again
    }
    if (!announce) {
        if (m_cachedTransactions)
            feedWidget(*m_cachedTransactions);
        return;
    }
    invalidate(readOk && m_cachedTransactions.has_value());
    std::vector<std::function<void()>> landed;
    landed.swap(m_refreshLanded);
    for (const auto &then : landed)
        then();
}

void TransactionStore::initializeML()
{
    assertThread();
    // Runs on a worker thread; the cascade loads the model itself when asked first.
    (void)m_categorizationService->initializeML();
}

// --- Quick entry ---------------------------------------------------------------------

bool TransactionStore::addTransaction(const Decimal &amount, const QString &description, const QDateTime &date,
                                      const std::optional<AnyCategory> &category,
                                      const std::optional<TransactionSubcategory> &subcategory,
                                      const std::optional<QUuid> &accountId, const std::optional<QString> &note)
{
    assertThread();
    std::optional<QUuid> account = accountId;
    if (!account && !m_bankAccountStore->accounts().isEmpty())
        account = m_bankAccountStore->defaultAccountId();
    Transaction row(QUuid::createUuid(), date, description, amount, QStringLiteral("EUR"), std::nullopt, std::nullopt,
                    std::nullopt, std::nullopt, std::nullopt, false, BankSource::manual, Clock::now());
    if (category) {
        if (const auto builtIn = category->builtInCategory()) {
            row.setCategory(*builtIn);
            row.setSubcategory(subcategory);
        } else {
            // A custom category lives in the raw value alone, without subcategory.
            row.setCategoryRawValue(category->rawValue());
        }
        row.setUserCorrected(true);
    } else {
        const CategorizationResult decided = m_categorizationService->categorize(row, AccountType::notSet, std::nullopt);
        applyCategory(row, decided.category, decided.subcategory, decided.confidence);
    }
    row.setAccountId(account);
    // The note goes on after the cascade, which decides without it.
    auto entity = std::make_shared<TransactionEntity>(row);
    using Limits = TransactionEntryLimits;
    entity->setCommunication(note ? std::optional(Limits::keptText(*note, Limits::communicationLimit)) : std::nullopt);
    m_context.insert(entity);
    return saveAndInvalidate().ok();
}

bool TransactionStore::addTransaction(const Decimal &amount, const QString &description, const QDateTime &date,
                                      const std::optional<TransactionCategory> &category,
                                      const std::optional<TransactionSubcategory> &subcategory,
                                      const std::optional<QUuid> &accountId, const std::optional<QString> &note)
{
    return addTransaction(amount, description, date,
                          category ? std::optional(AnyCategory::builtIn(*category)) : std::nullopt, subcategory,
                          accountId, note);
}

bool TransactionStore::clearAll()
{
    assertThread();
    if (auto deleted = m_context.deleteAll<TransactionEntity>(); !deleted) {
        setLastError(StoreFailure(deleted.error()));
        return false;
    }
    return saveAndInvalidate().ok();
}
