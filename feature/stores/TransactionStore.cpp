#include "stores/TransactionStore.h"
#include "stores/EntityLists.h"
#include "stores/HeldLedger.h"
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

    m_widgetTimer.setSingleShot(true);
    m_widgetTimer.setTimerType(Qt::PreciseTimer);
    m_widgetTimer.setInterval(widgetUpdateDelayMs);
    connect(&m_widgetTimer, &QTimer::timeout, this, &TransactionStore::sendWidgetUpdate);

    // Another connection committed (the command line, another window): the ledger is read
    // again in the pool, and the window keeps what it shows until then.
    connect(&m_context, &ModelContext::remoteChange, this, [this] { refreshInPool(); });
    HeldLedger::Hooks hooks;
    hooks.refresh = [this](bool keepLedger) { invalidate(keepLedger); };
    hooks.feed = [this](const QList<Transaction> &ledger) { feedWidget(ledger); };
    // Lists made over the old ledger go with it, in the pool.
    hooks.replaced = [this] {
        if (m_entityLists.isEmpty())
            m_entityLists.release();
        else
            QThreadPool::globalInstance()->start([lists = m_entityLists.release()]() mutable { lists = {}; });
    };
    m_ledger = std::make_unique<HeldLedger>(m_context, std::move(services.readAhead), std::move(hooks));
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
    StoreResult<void> saved = m_ledger->saveOwn([this] { return m_context.save(); });
    if (!saved) {
        setLastError(saved.error());
        return saved;
    }
    m_ledger->afterOwnSave();
    return saved;
}

TransactionStore::LedgerMark TransactionStore::markLedger()
{
    return m_ledger->mark();
}

bool TransactionStore::takeCommittedRows(const LedgerMark &mark, std::vector<WrittenRow> rows)
{
    return m_ledger->takeCommittedRows(mark, std::move(rows));
}

// --- Reads ---------------------------------------------------------------------------

QList<Transaction> TransactionStore::transactions()
{
    assertThread();
    return m_ledger->read();
}

qint64 TransactionStore::transactionCount()
{
    assertThread();
    if (m_cachedCount)
        return *m_cachedCount;
    auto counted = m_context.fetchCount(FetchDescriptor<TransactionEntity>());
    if (!counted)
        return m_ledger->held() ? m_ledger->held()->size() : 0;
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
    const QList<Transaction> *ledger = m_ledger->held();
    if (m_entityLists.isPrepared() || !ledger)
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
    const quint64 epoch = m_ledger->epoch();
    m_entityLists.prepareInPool(*this, *ledger, std::move(wanted),
                                [this, epoch] { return epoch == m_ledger->epoch() && m_ledger->held(); });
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

// --- Totals and period reads ------------------------------------------------------------

namespace {

// The signed sum of the rows that count, dated in the local month of `month`.
template<typename Counts>
Decimal monthSum(const QList<Transaction> &rows, const QDateTime &month, Counts &&counts)
{
    const QTimeZone zone = CalendarDates::current();
    const QDate local = CalendarDates::localDate(month, zone);
    Decimal total(0);
    for (const Transaction &transaction : rows) {
        if (!counts(transaction))
            continue;
        const QDate day = CalendarDates::localDate(transaction.date(), zone);
        if (day.year() == local.year() && day.month() == local.month())
            total = total + transaction.amount();
    }
    return total;
}

} // namespace

Decimal TransactionStore::income(const QDateTime &month)
{
    return monthSum(filteredTransactions(), month, [](const Transaction &t) { return t.countsAsIncome(); });
}

Decimal TransactionStore::expenses(const QDateTime &month)
{
    return monthSum(filteredTransactions(), month, [](const Transaction &t) { return t.countsAsSpending(); });
}

QMap<QDateTime, QList<Transaction>> TransactionStore::transactionsByMonth()
{
    QMap<QDateTime, QList<Transaction>> months;
    for (const Transaction &transaction : transactions())
        months[startOfMonth(transaction.date())].append(transaction);
    return months;
}

QList<Transaction> TransactionStore::transactions(const QDateTime &from, const QDateTime &to)
{
    assertThread();
    const FetchDescriptor<TransactionEntity> descriptor(
        TransactionEntity::Field::date >= from && TransactionEntity::Field::date <= to,
        {{TransactionEntity::Field::date, SortOrder::reverse}});
    auto rows = m_context.fetch(descriptor);
    if (!rows)
        return {};
    QList<Transaction> list;
    list.reserve(rows.value().size());
    for (const auto &row : std::as_const(rows.value()))
        list.append(row->toTransaction());
    return list;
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
        m_ledger->drop();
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
    invalidate(m_ledger->inStep() && !m_context.hasChanges());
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
    if (const QList<Transaction> *ledger = m_ledger->held())
        feedWidget(*ledger);
    else if (!m_ledger->isReading())  // a read under way feeds the widget when it lands
        m_ledger->readInPool(false);
}

void TransactionStore::refreshInPool(std::function<void()> landed)
{
    assertThread();
    m_ledger->refreshInPool(std::move(landed));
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
