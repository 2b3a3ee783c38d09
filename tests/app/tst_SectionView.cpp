/*
 * Checks which changes make a section reload. A small subclass passes its set of followed sources
 * to the base class and counts the calls to its reload method. Each row builds a fresh store and
 * scope, makes one change, lets the event loop run and compares the count. A last test uses the
 * constructor without a scope, where only the store is left to follow.
 */
#include "LedgerViewTesting.h"

#include "widgets/SectionView.h"

#include <QTest>

namespace {

// A section that counts its reloads.
class ProbeSection : public SectionView
{
public:
    ProbeSection(TransactionStore &store, MacScope &scope, Follows follows) : SectionView(store, scope, nullptr)
    {
        // Following is set up in the constructor, so the counter is already live when a test makes
        // its first change.
        follow(follows);
    }
    ProbeSection(TransactionStore &store, Follows follows) : SectionView(store, nullptr) { follow(follows); }

    void reload() override { ++reloads; }

    int reloads = 0;
};

using Follow = SectionView::Follow;

} // namespace

class TestSectionView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each change reloads once per followed signal it fires, from the event loop's
    // turn at the latest (the filter change is queued after any field).
    void reloadsOnWhatItFollows_data()
    {
        QTest::addColumn<int>("follows");
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("reloads");
        // The flags travel through the test table as a plain integer and are turned back into
        // flags when the section is built.
        const int storeAndEntity = (Follow::store | Follow::entity).toInt();
        QTest::newRow("store: the store's refresh") << storeAndEntity << "store" << 1;
        QTest::newRow("store: the entity") << storeAndEntity << "entity" << 1;
        QTest::newRow("store: not the account") << storeAndEntity << "account" << 0;
        QTest::newRow("store: not the month") << storeAndEntity << "month" << 0;
        QTest::newRow("store: not a filter") << storeAndEntity << "search" << 0;
        const int monthAndFilter = (Follow::month | Follow::filter).toInt();
        // Stepping the month fires two followed signals, the month's own and the filter's, hence 2
        // reloads; a search changes the filter alone and gives 1.
        QTest::newRow("filter: the month and its filter change") << monthAndFilter << "month" << 2;
        QTest::newRow("filter: a search") << monthAndFilter << "search" << 1;
        QTest::newRow("filter: not the store's refresh") << monthAndFilter << "store" << 0;
        QTest::newRow("account: the account") << int(Follow::account) << "account" << 1;
        QTest::newRow("nothing") << 0 << "store" << 0;
    }
    void reloadsOnWhatItFollows()
    {
        QFETCH(int, follows);
        QFETCH(QString, change);
        QFETCH(int, reloads);
        LedgerViewFixture fixture;
        ProbeSection section(*fixture.store, fixture.scope, SectionView::Follows::fromInt(follows));
        QCOMPARE(section.scope(), &fixture.scope);
        if (change == u"store")
            fixture.store->invalidateCaches();
        else if (change == u"entity")
            fixture.scope.setEntityId(QUuid::createUuid());
        else if (change == u"account")
            fixture.scope.setAccountId(QUuid::createUuid());
        else if (change == u"month")
            fixture.scope.stepMonth(-1);
        else
            fixture.scope.setSearchText(QStringLiteral("coffee"));
        // Queued signals arrive only here. Without this call the search row would still count 0.
        QCoreApplication::processEvents();
        QCOMPARE(section.reloads, reloads);
    }

    void withoutScopeFollowsTheStore()
    {
        LedgerViewFixture fixture;
        ProbeSection section(*fixture.store, Follow::store);
        QVERIFY(!section.scope());
        QCOMPARE(&section.store(), fixture.store.get());
        QVERIFY(!section.currencyNote());
        fixture.store->invalidateCaches();
        fixture.store->invalidateCaches();
        // No event loop runs in this test, so both reloads came directly from the calls, and two
        // refreshes in a row are not merged into one.
        QCOMPARE(section.reloads, 2);
    }
};

QTEST_MAIN(TestSectionView)
#include "tst_SectionView.moc"
