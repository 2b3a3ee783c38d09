/*
 * Checks that LiveQuery holds a list of records that follows the store. It fetches when it is
 * built and again from the event loop after a save, whether its own context or another one on the
 * same container made it. Tests therefore wait with QTRY_COMPARE after a save, while refetch() can
 * be checked at once. A fetch that fails sets error() and leaves the last records in place.
 */
#include "model/NetWorthItemEntity.h"
#include "widgets/LiveQuery.h"

#include "StoreTesting.h"

#include <QCoreApplication>
#include <QTest>

class TestLiveQuery : public QObject
{
    Q_OBJECT

private:
    static std::shared_ptr<NetWorthItemEntity> item(const QString &name)
    {
        return std::make_shared<NetWorthItemEntity>(name, NetWorthCategory::savingsAccount, Decimal(100), std::nullopt);
    }

private Q_SLOTS:
    void followsSavesOfItsOwnContext()
    {
        auto container = openLedgerContainer();
        ModelContext &context = container->mainContext();
        int changes = 0;
        // The counter ends at 1 after the first save, so the fetch made on construction does not
        // call back.
        LiveQuery<NetWorthItemEntity> query(context, {}, [&] { ++changes; });
        QVERIFY(query.records().isEmpty());
        QVERIFY(!query.error());

        context.insert(item(QStringLiteral("Savings book")));
        context.insert(item(QStringLiteral("House")));
        QVERIFY(context.save().ok());
        QCOMPARE(query.records().size(), 0);  // fetched from the event loop, once
        QTRY_COMPARE(query.records().size(), 2);
        // One more pass after the records arrived: a second fetch for the same save would raise
        // the counter to 2.
        QCoreApplication::processEvents();
        QCOMPARE(changes, 1);

        context.delete_(query.records().first());
        QVERIFY(context.save().ok());
        QTRY_COMPARE(query.records().size(), 1);
        QCOMPARE(changes, 2);
    }

    void followsCommitsOfAnotherContext()
    {
        StoreFixture fixture;
        QVERIFY(fixture.isValid());
        ModelContext &main = fixture.context();
        main.setRemoteChangePollInterval(0);
        LiveQuery<NetWorthItemEntity> query(main, {});
        // A second context on the same container; the query is bound to the first and has to learn
        // of this save from outside.
        ModelContext other(fixture.container());
        other.insert(item(QStringLiteral("Car")));
        QVERIFY(other.save().ok());
        QTRY_COMPARE(query.records().size(), 1);
        QCOMPARE(query.records().first()->name(), QStringLiteral("Car"));
    }

    void aFailedFetchKeepsTheRecords()
    {
        StoreFixture fixture;
        QVERIFY(fixture.isValid());
        ModelContext &main = fixture.context();
        main.setRemoteChangePollInterval(0);
        main.insert(item(QStringLiteral("Car")));
        QVERIFY(main.save().ok());
        LiveQuery<NetWorthItemEntity> query(main, {});
        QCOMPARE(query.records().size(), 1);
        const QString table = QStringLiteral("NetWorthItemEntity");
        // With its table hidden, the next fetch fails, although the record itself is still stored.
        QVERIFY(fixture.hide(table));
        query.refetch();
        QVERIFY(query.error().has_value());
        QCOMPARE(query.records().size(), 1);
        QVERIFY(fixture.restore(table));
        query.refetch();
        QVERIFY(!query.error());
    }
};

QTEST_GUILESS_MAIN(TestLiveQuery)
#include "tst_LiveQuery.moc"
