#include "persistence/ModelContext.h"
#include "model/SavingsGoal.h"
#include "model/TransactionEntity.h"
#include "stores/TransactionStore.h"
#include "stores/TransactionStoreImportInPool.h"

#include "FutureTesting.h"
#include "TransactionStoreTesting.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <QTest>

// After its own saves the store patches the cached ledger with the rows written instead of
// reading it whole again; whatever it patched must equal what a fresh read gives.

namespace {

const QDateTime base(QDate(2024, 3, 15), QTime(12, 0));

enum class Change {
    insertOne,
    insertNewest,
    insertOldest,
    importMany,
    updateFields,
    moveDates,
    correction,
    deleteOne,
    deleteMany,
    linkToGoal,
    changeAccount,
    mixed,
};

// One event around a read of the ledger in the pool.
enum class Step {
    holdPool,         // the pool's threads busy: a read started now reads after what follows
    releasePool,
    remoteCommit,     // another program's commit, noticed: the read starts
    unnoticedCommit,  // another program's commit the next own save meets
    siblingCommit,    // another context of the container commits, as an import in the pool
    refresh,          // refreshInPool() with a landing callback
    feedRead,         // no ledger held; the widget feed's read starts on its timer
    dropLedger,       // no ledger held
    readDone,         // the read has finished in the pool but not landed
    correct,          // the store's own saves
    quickEntry,
    deleteRow,
};

// Keeps the pool's threads busy until released (the gate outlives a test that fails).
class PoolHold
{
public:
    void hold()
    {
        m_threads = QThreadPool::globalInstance()->maxThreadCount();
        for (int i = 0; i < m_threads; ++i)
            QThreadPool::globalInstance()->start([gate = m_gate] { gate->acquire(); });
    }
    void release()
    {
        m_gate->release(m_threads);
        m_threads = 0;
    }
    ~PoolHold() { release(); }

private:
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>();
    int m_threads = 0;
};

}  // namespace

Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Step)

class TestTransactionStoreLedgerPatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<TransactionStoreFixture>();
        QVERIFY(m_fixture->isValid());
        m_account = m_fixture->addAccount(QStringLiteral("Current"), std::nullopt);
        // Many rows on few dates: the order of equal dates is the row order, newest row first.
        for (int i = 0; i < 40; ++i) {
            m_fixture->addRow(base.addDays(i % 5), Decimal(-(i + 1)), QStringLiteral("row %1").arg(i),
                              i % 3 == 0 ? std::optional<QUuid>(m_account) : std::nullopt,
                              i % 4 == 0 ? std::optional<QString>(QStringLiteral("groceries")) : std::nullopt);
        }
    }
    void cleanup() { m_fixture.reset(); }

    void patchedLedgerEqualsAFreshRead_data()
    {
        QTest::addColumn<Change>("change");
        QTest::newRow("insert one") << Change::insertOne;
        QTest::newRow("insert one newer than every row") << Change::insertNewest;
        QTest::newRow("insert one older than every row") << Change::insertOldest;
        QTest::newRow("insert many in an import") << Change::importMany;
        QTest::newRow("update fields") << Change::updateFields;
        QTest::newRow("date moves that reorder") << Change::moveDates;
        QTest::newRow("user correction") << Change::correction;
        QTest::newRow("delete one") << Change::deleteOne;
        QTest::newRow("delete many") << Change::deleteMany;
        QTest::newRow("link to goal") << Change::linkToGoal;
        QTest::newRow("change account") << Change::changeAccount;
        QTest::newRow("mixed in one save") << Change::mixed;
    }

    void patchedLedgerEqualsAFreshRead()
    {
        QFETCH(Change, change);
        const QList<Transaction> before = store().transactions();
        QCOMPARE(before.size(), 40);
        QSignalSpy refreshed(&store(), &TransactionStore::refreshTriggerChanged);
        const QUuid trigger = store().refreshTrigger();

        apply(change, before);

        QVERIFY(!store().lastError().has_value());
        // Views recompute as before (a goal's own save counts too), but the ledger was not dropped.
        QVERIFY(refreshed.count() >= 1);
        QVERIFY(store().refreshTrigger() != trigger);
        QVERIFY(store().hasLoadedTransactions());
        const QList<Transaction> patched = store().transactions();
        QVERIFY(patched != before);
        // The list a caller kept is untouched.
        QCOMPARE(before.size(), 40);

        store().invalidateCaches();
        QVERIFY(!store().hasLoadedTransactions());
        compare(patched, store().transactions());
        QCOMPARE(store().transactionCount(), qint64(patched.size()));
    }

    // Another process's commit is not known row by row: the ledger is read again, in the
    // pool, while the old list still answers on this thread.
    void remoteChangesReadAfreshInThePool()
    {
        const QList<Transaction> before = store().transactions();
        const QUuid trigger = store().refreshTrigger();
        QVERIFY(m_fixture->exec(QStringLiteral("UPDATE TransactionEntity SET amount = '-999' WHERE rowid = 3")));
        QVERIFY(m_fixture->context().checkForRemoteChanges());
        QVERIFY(store().isRefreshingInPool());
        QVERIFY(store().transactions().isSharedWith(before));
        QCOMPARE(store().refreshTrigger(), trigger);
        QTRY_VERIFY(!store().isRefreshingInPool());
        QVERIFY(store().refreshTrigger() != trigger);
        QVERIFY(hasAmount(store().transactions(), Decimal(-999)));

        // The ledger read there is in step: an own save patches it.
        QVERIFY(store().addTransaction(Decimal(-1), QStringLiteral("own"), base, std::nullopt, std::nullopt,
                                       std::nullopt, std::nullopt));
        QVERIFY(store().hasLoadedTransactions());
        QList<Transaction> after = store().transactions();
        store().invalidateCaches();
        compare(after, store().transactions());

        // Two commits in quick succession: one refresh, from the newer read.
        QSignalSpy refreshed(&store(), &TransactionStore::refreshTriggerChanged);
        QVERIFY(m_fixture->exec(QStringLiteral("UPDATE TransactionEntity SET amount = '-997' WHERE rowid = 5")));
        QVERIFY(m_fixture->context().checkForRemoteChanges());
        QVERIFY(m_fixture->exec(QStringLiteral("UPDATE TransactionEntity SET amount = '-996' WHERE rowid = 6")));
        QVERIFY(m_fixture->context().checkForRemoteChanges());
        QTRY_VERIFY(!store().isRefreshingInPool());
        QCOMPARE(refreshed.count(), 1);
        QVERIFY(hasAmount(store().transactions(), Decimal(-997)));
        QVERIFY(hasAmount(store().transactions(), Decimal(-996)));

        // An own save while the read runs: the ledger shown is what is stored after both.
        QVERIFY(m_fixture->exec(QStringLiteral("UPDATE TransactionEntity SET amount = '-995' WHERE rowid = 7")));
        QVERIFY(m_fixture->context().checkForRemoteChanges());
        QVERIFY(store().addTransaction(Decimal(-2), QStringLiteral("while reading"), base, std::nullopt,
                                       std::nullopt, std::nullopt, std::nullopt));
        QTRY_VERIFY(!store().isRefreshingInPool());
        after = store().transactions();
        QVERIFY(hasAmount(after, Decimal(-995)));
        QVERIFY(hasAmount(after, Decimal(-2)));
        store().invalidateCaches();
        compare(after, store().transactions());

        // A remote commit not noticed before an own save: the ledger is read again, in the pool.
        (void)store().transactions();
        QVERIFY(m_fixture->exec(QStringLiteral("UPDATE TransactionEntity SET amount = '-998' WHERE rowid = 4")));
        QVERIFY(store().addTransaction(Decimal(-1), QStringLiteral("after remote"), base, std::nullopt, std::nullopt,
                                       std::nullopt, std::nullopt));
        QCoreApplication::processEvents();
        QTRY_VERIFY(!store().isRefreshingInPool());
        after = store().transactions();
        QVERIFY(hasAmount(after, Decimal(-998)));
        store().invalidateCaches();
        compare(after, store().transactions());
    }

    // An own save while the ledger is read in the pool: the list held answers at once with
    // the save in it, the read lands with every own save and noticed commit in it (patched
    // by row id when it was made before them, made again when it cannot be), and this
    // thread never reads the ledger itself.
    void ownSaveWhileReadingInThePool_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        using S = Step;
        QTest::newRow("commit elsewhere, correction after the read")
            << QList<Step>{S::remoteCommit, S::readDone, S::correct};
        QTest::newRow("commit elsewhere, correction before the read")
            << QList<Step>{S::holdPool, S::remoteCommit, S::correct, S::releasePool};
        QTest::newRow("commit elsewhere, quick entry after the read")
            << QList<Step>{S::remoteCommit, S::readDone, S::quickEntry};
        QTest::newRow("commit elsewhere, delete after the read")
            << QList<Step>{S::remoteCommit, S::readDone, S::deleteRow};
        QTest::newRow("commit elsewhere, two saves around the read")
            << QList<Step>{S::remoteCommit, S::correct, S::readDone, S::quickEntry};
        QTest::newRow("commit elsewhere, save, another commit, save")
            << QList<Step>{S::remoteCommit, S::correct, S::remoteCommit, S::readDone, S::deleteRow};
        QTest::newRow("commit elsewhere, a save that meets another commit")
            << QList<Step>{S::remoteCommit, S::readDone, S::unnoticedCommit, S::correct};
        QTest::newRow("commit of an import in the pool, correction after the read")
            << QList<Step>{S::siblingCommit, S::refresh, S::readDone, S::correct};
        QTest::newRow("commit of an import in the pool, saves before and after its refresh")
            << QList<Step>{S::siblingCommit, S::quickEntry, S::refresh, S::readDone, S::correct};
        QTest::newRow("no ledger held, refresh, quick entry after the read")
            << QList<Step>{S::dropLedger, S::refresh, S::readDone, S::quickEntry};
        QTest::newRow("no ledger held, refresh, delete before the read")
            << QList<Step>{S::dropLedger, S::holdPool, S::refresh, S::deleteRow, S::releasePool};
        QTest::newRow("widget feed read, correction before the read")
            << QList<Step>{S::holdPool, S::feedRead, S::correct, S::releasePool};
        QTest::newRow("widget feed read, correction and delete after the read")
            << QList<Step>{S::holdPool, S::feedRead, S::releasePool, S::readDone, S::correct, S::deleteRow};
    }

    void ownSaveWhileReadingInThePool()
    {
        QFETCH(QList<Step>, steps);
        const QList<Transaction> ledger = store().transactions();
        const quint64 reads = store().ledgerReadsOnThisThread();
        PoolHold pool;
        int landedCalls = 0;
        bool refreshes = false;
        QUuid triggerAfterSaves;
        qsizetype next = 0;
        for (Step step : std::as_const(steps)) {
            // A ledger held before an own save is held after it, with the save in it.
            const bool held = store().hasLoadedTransactions();
            switch (step) {
            case Step::holdPool:
                pool.hold();
                break;
            case Step::releasePool:
                pool.release();
                break;
            case Step::remoteCommit:
            case Step::unnoticedCommit:
                QVERIFY(m_fixture->exec(QStringLiteral("UPDATE TransactionEntity SET amount = '-%1' WHERE rowid = %2")
                                            .arg(900 + next)
                                            .arg(3 + next)));
                ++next;
                if (step == Step::remoteCommit) {
                    QVERIFY(m_fixture->context().checkForRemoteChanges());
                    refreshes = true;
                }
                break;
            case Step::siblingCommit: {
                ModelContext sibling(m_fixture->container());
                auto rows = sibling.fetch(FetchDescriptor<TransactionEntity>(TransactionEntity::Field::id
                                                                             == ledger.at(30).id()));
                QVERIFY(rows && !rows.value().isEmpty());
                rows.value().first()->setAmount(Decimal(-777));
                QVERIFY(sibling.save().ok());
                break;
            }
            case Step::refresh:
                store().refreshInPool([&landedCalls] { ++landedCalls; });
                refreshes = true;
                break;
            case Step::feedRead:
                store().invalidateCaches();
                QTest::qWait(TransactionStore::widgetUpdateDelayMs + 100);
                QVERIFY(!store().hasLoadedTransactions());
                break;
            case Step::dropLedger:
                store().invalidateCaches();
                break;
            case Step::readDone:
                QThreadPool::globalInstance()->waitForDone();
                break;
            case Step::correct: {
                const QUuid id = ledger.at(5).id();
                QVERIFY(store().updateCategory(id, TransactionCategory::restaurants, std::nullopt).ok());
                QCOMPARE(store().hasLoadedTransactions(), held);
                if (held)
                    QCOMPARE(categoryOf(store().transactions(), id), QStringLiteral("restaurants"));
                break;
            }
            case Step::quickEntry: {
                const qsizetype before = held ? store().transactions().size() : 0;
                QVERIFY(store().addTransaction(Decimal(-4), QStringLiteral("entered while reading"), base.addDays(1),
                                               std::nullopt, std::nullopt, std::nullopt, std::nullopt));
                QCOMPARE(store().hasLoadedTransactions(), held);
                if (held)
                    QCOMPARE(store().transactions().size(), before + 1);
                break;
            }
            case Step::deleteRow: {
                const QUuid id = ledger.at(12).id();
                QVERIFY(store().delete_({id}).ok());
                QCOMPARE(store().hasLoadedTransactions(), held);
                if (held)
                    QVERIFY(!idsOf(store().transactions()).contains(id));
                break;
            }
            }
            if (step == Step::correct || step == Step::quickEntry || step == Step::deleteRow)
                triggerAfterSaves = store().refreshTrigger();
            QCOMPARE(store().ledgerReadsOnThisThread(), reads);
        }
        pool.release();

        // Landed: a refresh holds the ledger once it is over, and refreshTrigger changes once
        // more; the feed's read fills the cache.
        if (refreshes) {
            QTRY_VERIFY(!store().isRefreshingInPool());
            QVERIFY(store().hasLoadedTransactions());
        } else {
            QTRY_VERIFY(store().hasLoadedTransactions());
        }
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QVERIFY(!store().isRefreshingInPool());
        QCOMPARE(store().ledgerReadsOnThisThread(), reads);
        if (refreshes)
            QVERIFY(store().refreshTrigger() != triggerAfterSaves);
        QCOMPARE(landedCalls, steps.contains(Step::refresh) ? 1 : 0);
        const QList<Transaction> landed = store().transactions();
        QCOMPARE(store().ledgerReadsOnThisThread(), reads);
        store().invalidateCaches();
        compare(landed, store().transactions());
    }

    // An import committed in the pool hands the ledger the rows it wrote, as stored: the
    // ledger then is what a fresh read gives, and this thread read none of it; so it is
    // too where the rows cannot be handed over and the ledger is read again in the pool.
    void aCommitInThePoolLeavesTheStoredLedger_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("rows among the stored ones") << QStringLiteral("nothing");
        QTest::newRow("a stored row given its number") << QStringLiteral("enrichment");
        QTest::newRow("another program's commit not noticed yet") << QStringLiteral("commit elsewhere");
        QTest::newRow("no ledger held") << QStringLiteral("no ledger");
    }
    void aCommitInThePoolLeavesTheStoredLedger()
    {
        QFETCH(QString, meanwhile);
        const QList<Transaction> before = store().transactions();
        const quint64 reads = store().ledgerReadsOnThisThread();
        QList<Transaction> rows;
        // On the stored rows' dates and between them, in no order.
        for (int i = 0; i < 30; ++i) {
            rows.append(Transaction(QUuid::createUuid(), base.addDays((i * 7) % 6 - 1).addSecs(i % 2 ? 0 : 3600),
                                    QStringLiteral("import %1").arg(i), Decimal(-(i + 100)), QStringLiteral("EUR"),
                                    QStringLiteral("Shop %1").arg(i % 4), std::nullopt, std::nullopt, std::nullopt,
                                    std::nullopt, false, BankSource::kbc, base));
        }
        if (meanwhile == u"enrichment") {
            const auto stored = std::find_if(before.cbegin(), before.cend(),
                                             [](const Transaction &row) { return !row.accountId(); });
            QVERIFY(stored != before.cend());
            Transaction copy(QUuid::createUuid(), stored->date(), stored->description(), stored->amount(),
                             QStringLiteral("EUR"), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                             std::nullopt, false, BankSource::kbc, base);
            copy.setCounterpartyAccountNumber(QStringLiteral("BE68 5390 0754 7034"));
            rows.append(copy);
        } else if (meanwhile == u"commit elsewhere") {
            QVERIFY(m_fixture->exec(QStringLiteral("UPDATE TransactionEntity SET amount = '-901' WHERE rowid = 4")));
        } else if (meanwhile == u"no ledger") {
            store().invalidateCaches();
        }
        auto committed = commitImportInPool(store(), rows, std::nullopt, false);
        QVERIFY(waitFor(committed, 60000));
        QVERIFY(!committed.result().failed);
        QCOMPARE(committed.result().inserted, qint64(30));
        QCoreApplication::processEvents();
        QVERIFY(!store().isRefreshingInPool());
        QVERIFY(store().hasLoadedTransactions());
        const QList<Transaction> landed = store().transactions();
        QCOMPARE(store().ledgerReadsOnThisThread(), reads);
        QCOMPARE(landed.size(), before.size() + 30);
        if (meanwhile == u"commit elsewhere")
            QVERIFY(hasAmount(landed, Decimal(-901)));
        store().invalidateCaches();
        compare(landed, store().transactions());
    }

    // Another program commits right after the pool's commit, before this thread takes the
    // rows: the store's context notices the two as one change, the writing connection
    // tells them apart, and the ledger is read again with the other program's row.
    void aCommitRightAfterThePoolsIsNotLost()
    {
        const QList<Transaction> before = store().transactions();
        QList<Transaction> rows;
        for (int i = 0; i < 30; ++i) {
            rows.append(Transaction(QUuid::createUuid(), base.addDays(i % 6 - 1), QStringLiteral("import %1").arg(i),
                                    Decimal(-(i + 100)), QStringLiteral("EUR"), QStringLiteral("Shop"), std::nullopt,
                                    std::nullopt, std::nullopt, std::nullopt, false, BankSource::kbc, base));
        }
        const std::shared_ptr<ModelContainer> program = m_fixture->openAnotherContainer();
        QVERIFY(program);
        ModelContext elsewhere(*program);
        // The pool's write waits for the other program's write lock while this thread
        // takes the ledger's mark; then this thread takes no event until the pool's rows
        // are stored and the other row too.
        const QString lockName = QStringLiteral("lock-%1").arg(QUuid::createUuid().toString());
        std::optional<QFuture<TransactionStore::CommitOutcome>> started;
        {
            QSqlDatabase lock = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), lockName);
            lock.setDatabaseName(m_fixture->storePath());
            QVERIFY(lock.open());
            QSqlQuery query(lock);
            QVERIFY(query.exec(QStringLiteral("BEGIN IMMEDIATE")));
            started = commitImportInPool(store(), rows, std::nullopt, false);
            QTest::qWait(250);
            QVERIFY(query.exec(QStringLiteral("ROLLBACK")));
            query.clear();
            lock.close();
        }
        QSqlDatabase::removeDatabase(lockName);
        QFuture<TransactionStore::CommitOutcome> committed = *started;
        QElapsedTimer clock;
        clock.start();
        const auto stored = [&elsewhere] {
            const auto count = elsewhere.fetchCount<TransactionEntity>();
            return count ? count.value() : qint64(0);
        };
        while (stored() < before.size() + 30) {
            QVERIFY(clock.elapsed() < 60000);
            QThread::msleep(2);
        }
        auto row = std::make_shared<TransactionEntity>();
        row->setDate(base.addDays(1));
        row->setAmount(Decimal(-902));
        row->setTransactionDescription(QStringLiteral("added elsewhere"));
        row->setCurrency(QStringLiteral("EUR"));
        row->setSignature(TransactionEntity::makeSignature(base.addDays(1), Decimal(-902), QStringLiteral("elsewhere")));
        elsewhere.insert(row);
        QVERIFY(elsewhere.save().ok());
        QVERIFY(waitFor(committed, 60000));
        QVERIFY(!committed.result().failed);
        QCOMPARE(committed.result().inserted, qint64(30));
        QCoreApplication::processEvents();
        QVERIFY(!store().isRefreshingInPool());
        const QList<Transaction> landed = store().transactions();
        QCOMPARE(landed.size(), before.size() + 31);
        QVERIFY(hasAmount(landed, Decimal(-902)));
        store().invalidateCaches();
        compare(landed, store().transactions());
    }

    // An own save over a ledger that lacks another context's commit, with no read under
    // way: the list held takes the save and answers, the ledger is read in the pool.
    void ownSaveOverALedgerOutOfStepReadsInThePool()
    {
        const QList<Transaction> ledger = store().transactions();
        const quint64 reads = store().ledgerReadsOnThisThread();
        {
            ModelContext sibling(m_fixture->container());
            auto rows = sibling.fetch(FetchDescriptor<TransactionEntity>(TransactionEntity::Field::id == ledger.at(8).id()));
            QVERIFY(rows && !rows.value().isEmpty());
            rows.value().first()->setAmount(Decimal(-555));
            QVERIFY(sibling.save().ok());
        }
        QCoreApplication::processEvents();  // the local change
        QVERIFY(!store().isRefreshingInPool());
        QVERIFY(store().updateCategory(ledger.at(2).id(), TransactionCategory::transport, std::nullopt).ok());
        QVERIFY(store().hasLoadedTransactions());
        QCOMPARE(categoryOf(store().transactions(), ledger.at(2).id()), QStringLiteral("transport"));
        QVERIFY(store().isRefreshingInPool());
        QTRY_VERIFY(!store().isRefreshingInPool());
        QCOMPARE(store().ledgerReadsOnThisThread(), reads);
        const QList<Transaction> landed = store().transactions();
        QVERIFY(hasAmount(landed, Decimal(-555)));
        store().invalidateCaches();
        compare(landed, store().transactions());
    }

    // The store goes after an own save while its read runs: it waits for the read, and
    // nothing lands.
    void storeGoesAfterAnOwnSaveWhileReading()
    {
        const QList<Transaction> ledger = store().transactions();
        QVERIFY(m_fixture->exec(QStringLiteral("UPDATE TransactionEntity SET amount = '-999' WHERE rowid = 3")));
        QVERIFY(m_fixture->context().checkForRemoteChanges());
        QVERIFY(store().updateCategory(ledger.at(4).id(), TransactionCategory::restaurants, std::nullopt).ok());
        QVERIFY(store().isRefreshingInPool());
        m_fixture.reset();
        QCoreApplication::processEvents();
    }

    // The store goes while its read runs: it waits for the read, and nothing lands.
    void storeGoesWhileReadingInThePool()
    {
        (void)store().transactions();
        QVERIFY(m_fixture->exec(QStringLiteral("UPDATE TransactionEntity SET amount = '-999' WHERE rowid = 3")));
        QVERIFY(m_fixture->context().checkForRemoteChanges());
        QVERIFY(store().isRefreshingInPool());
        m_fixture.reset();
        QCoreApplication::processEvents();
    }

    // A save of the context not made by the store leaves the ledger to the next invalidation,
    // which reads it again.
    void othersSavesAreReadAfterInvalidation()
    {
        (void)store().transactions();
        m_fixture->addRow(base.addDays(9), Decimal(-3), QStringLiteral("foreign"));
        QVERIFY(store().addTransaction(Decimal(-1), QStringLiteral("own"), base, std::nullopt, std::nullopt,
                                       std::nullopt, std::nullopt));
        const QList<Transaction> after = store().transactions();
        QCOMPARE(after.size(), 42);
        store().invalidateCaches();
        compare(after, store().transactions());
    }

    // An account or entity change leaves the rows as they are: the ledger stays unless
    // rows were written meanwhile by someone else.
    void entityChangesKeepTheLedgerInStep()
    {
        const QList<Transaction> before = store().transactions();
        QSignalSpy refreshed(&store(), &TransactionStore::refreshTriggerChanged);
        const QUuid entity = m_fixture->addEntity(QStringLiteral("Home"));
        QVERIFY(store().financialEntityStore().assign(m_account, entity));
        store().bankAccountsDidChange();
        QVERIFY(refreshed.count() >= 1);
        QVERIFY(store().hasLoadedTransactions());
        QVERIFY(store().transactions().isSharedWith(before));
        QCOMPARE(store().transactions(entity).size(), qsizetype(14));

        auto row = record(before.at(4).id());
        QVERIFY(row);
        row->setAccountId(std::nullopt);
        QVERIFY(m_fixture->context().save().ok());
        store().bankAccountsDidChange();
        QVERIFY(!store().hasLoadedTransactions());
        QCOMPARE(store().transactions(entity).size(), qsizetype(before.at(4).accountId() ? 13 : 14));
    }

    void failedSaveLeavesTheLedgerAsStored()
    {
        const QList<Transaction> before = store().transactions();
        QVERIFY(m_fixture->refuse(QStringLiteral("TransactionEntity"), QStringLiteral("UPDATE")));
        QCoreApplication::processEvents();  // the trigger is another connection's commit
        QVERIFY(!store().updateCategory(before.at(5).id(), TransactionCategory::restaurants, std::nullopt).ok());
        QVERIFY(store().lastError().has_value());
        const QList<Transaction> after = store().transactions();
        store().invalidateCaches();
        compare(after, store().transactions());
        QCOMPARE(after.at(5).categoryRawValue(), before.at(5).categoryRawValue());
        QVERIFY(m_fixture->allow(QStringLiteral("TransactionEntity"), QStringLiteral("UPDATE")));
    }

private:
    TransactionStore &store() { return *m_fixture->store; }

    static bool hasAmount(const QList<Transaction> &ledger, const Decimal &amount)
    {
        return std::any_of(ledger.cbegin(), ledger.cend(),
                           [&amount](const Transaction &transaction) { return transaction.amount() == amount; });
    }

    static QString categoryOf(const QList<Transaction> &ledger, const QUuid &id)
    {
        for (const Transaction &transaction : ledger) {
            if (transaction.id() == id)
                return transaction.categoryRawValue().value_or(QString());
        }
        return {};
    }

    std::shared_ptr<TransactionEntity> record(const QUuid &id)
    {
        auto rows = m_fixture->context().fetch(FetchDescriptor<TransactionEntity>(TransactionEntity::Field::id == id));
        return rows && !rows.value().isEmpty() ? rows.value().first() : nullptr;
    }

    void compare(const QList<Transaction> &patched, const QList<Transaction> &fresh)
    {
        QCOMPARE(idsOf(patched), idsOf(fresh));
        for (qsizetype i = 0; i < fresh.size(); ++i) {
            QVERIFY2(patched.at(i) == fresh.at(i), qPrintable(QStringLiteral("row %1 differs").arg(i)));
            QCOMPARE(patched.at(i).date(), fresh.at(i).date());
            QCOMPARE(patched.at(i).date().timeSpec(), fresh.at(i).date().timeSpec());
        }
    }

    void apply(Change change, const QList<Transaction> &ledger)
    {
        switch (change) {
        case Change::insertOne:
            // On a date other rows have: it goes before them, as the newest row.
            QVERIFY(store().addTransaction(Decimal(-7), QStringLiteral("new"), base.addDays(2),
                                           std::optional<TransactionCategory>(TransactionCategory::groceries),
                                           std::nullopt, m_account, QStringLiteral("note")));
            break;
        case Change::insertNewest:
        case Change::insertOldest:
            QVERIFY(store().addTransaction(Decimal(-8), QStringLiteral("edge"),
                                           change == Change::insertNewest ? base.addDays(30) : base.addDays(-30),
                                           std::nullopt, std::nullopt, std::nullopt, std::nullopt));
            break;
        case Change::importMany: {
            ImportResult result;
            for (int i = 0; i < 12; ++i) {
                result.transactions.append(Transaction(
                    QUuid::createUuid(), base.addDays(i % 7 - 1), QStringLiteral("imported %1").arg(i),
                    Decimal(-(100 + i)), QStringLiteral("EUR"), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                    std::nullopt, false, BankSource::kbc, base));
            }
            const TransactionStore::CommitOutcome outcome = store().commitImport(result, m_account, false);
            QCOMPARE(outcome.inserted, qint64(12));
            break;
        }
        case Change::updateFields:
        case Change::moveDates:
        case Change::changeAccount: {
            for (int i : {3, 17, 30}) {
                auto row = record(ledger.at(i).id());
                QVERIFY(row);
                if (change == Change::updateFields) {
                    row->setAmount(Decimal(-42));
                    row->setTransactionDescription(QStringLiteral("edited %1").arg(i));
                } else if (change == Change::moveDates) {
                    // Onto dates other rows have, and past the newest.
                    row->setDate(i == 30 ? base.addDays(8) : base.addDays(i % 5));
                } else {
                    row->setAccountId(i == 3 ? std::nullopt : std::optional<QUuid>(m_account));
                }
            }
            // The store's own save writes them, with a correction.
            QVERIFY(store().updateCategory(ledger.at(0).id(), TransactionCategory::transport, std::nullopt).ok());
            break;
        }
        case Change::correction:
            QVERIFY(store().updateCategory(QSet<QUuid>{ledger.at(1).id(), ledger.at(20).id()},
                                           TransactionCategory::restaurants, std::nullopt)
                        .ok());
            break;
        case Change::deleteOne:
            QVERIFY(store().delete_({ledger.at(10).id()}).ok());
            break;
        case Change::deleteMany:
            QVERIFY(store().delete_({ledger.at(0).id(), ledger.at(7).id(), ledger.at(8).id(), ledger.at(39).id()}).ok());
            break;
        case Change::linkToGoal: {
            QVERIFY(store().createSavingsGoal(QStringLiteral("Holiday"), Decimal(500), std::nullopt,
                                              QStringLiteral("airplane"), QStringLiteral("#336699"), std::nullopt)
                        .ok());
            const QList<SavingsGoal> goals = store().savingsGoals(std::nullopt);
            QCOMPARE(goals.size(), 1);
            QVERIFY(store().linkTransaction(ledger.at(12).id(), goals.first().id()).ok());
            break;
        }
        case Change::mixed: {
            auto moved = record(ledger.at(25).id());
            QVERIFY(moved);
            moved->setDate(base.addDays(4));
            m_fixture->context().delete_(record(ledger.at(2).id()));
            auto added = std::make_shared<TransactionEntity>();
            added->setDate(base.addDays(1));
            added->setAmount(Decimal(-5));
            added->setTransactionDescription(QStringLiteral("added"));
            added->setCurrency(QStringLiteral("EUR"));
            m_fixture->context().insert(added);
            QVERIFY(store().updateCategory(ledger.at(6).id(), TransactionCategory::utilities, std::nullopt).ok());
            break;
        }
        }
    }

    std::unique_ptr<TransactionStoreFixture> m_fixture;
    QUuid m_account;
};

QTEST_GUILESS_MAIN(TestTransactionStoreLedgerPatch)
#include "tst_TransactionStoreLedgerPatch.moc"
