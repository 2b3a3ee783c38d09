/*
 * Tests CustomCategoryStore against a fresh storage fixture: sort numbers, deletion with its
 * effect on transactions, failed writes, reordering, filtering by entity and change signals. Each
 * test fills the store through add() and, where needed, puts transactions into the same fixture
 * context, so a store call and the rows it touches are seen from both sides. The failure tests
 * make one table refuse or lose access, then check that the list, the transactions and the context
 * are as before. Most list checks go through names(), which puts name and sort number into one
 * string.
 */
#include "model/CustomCategoryEntity.h"
#include "model/TransactionEntity.h"
#include "stores/CustomCategoryStore.h"
#include "stores/FinancialEntityStore.h"

#include "StoreTesting.h"

#include <QSignalSpy>
#include <QTest>

// The macro specialises a Qt template, so it has to stand at global scope, before the namespace
// opens. The type is a parameter of add(), which moc sees as a slot.
Q_DECLARE_METATYPE(std::optional<QUuid>)

namespace {

// Renders each category as "name=sortOrder", for example "a=0". One comparison then checks which
// categories exist, the order they are listed in and the number each one carries.
QStringList names(const QList<CustomCategory> &categories)
{
    QStringList out;
    for (const CustomCategory &category : categories)
        out.append(category.name + QLatin1Char('=') + QString::number(category.sortOrder));
    return out;
}

}  // namespace

class TestCustomCategoryStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function and again for each data row, so sort numbers
    // start at 0 every time. If the fixture check fails, the test itself is not run.
    void init()
    {
        m_fixture = std::make_unique<StoreFixture>();
        QVERIFY(m_fixture->isValid());
        m_store = std::make_unique<CustomCategoryStore>(m_fixture->context());
    }
    void cleanup()
    {
        // The store was built on the fixture's context, so it has to go first.
        m_store.reset();
        m_fixture.reset();
    }

    // Takes a parameter and returns a value, so Qt Test does not run it as a test although it is a
    // slot. QVERIFY leaves a function without a value and cannot be used here: a failed create
    // logs a warning and gives a default category, and the caller's own checks then fail.
    CustomCategory add(const QString &name, std::optional<QUuid> entity = std::nullopt)
    {
        auto created = m_store->create(name, QStringLiteral("tag"), QStringLiteral("#FF0000"), entity);
        if (!created)
            qWarning("create failed: %s", qPrintable(created.error().detail()));
        return created.ok() ? created.value() : CustomCategory();
    }

    // Inserts a row but does not save it; callers save the context themselves. The subcategory,
    // correction flag and confidence are filled in so that the delete test can tell which fields
    // are cleared and which survive. 0.5 has an exact float value, so it can be compared directly.
    std::shared_ptr<TransactionEntity> transaction(const QString &raw)
    {
        auto record = std::make_shared<TransactionEntity>();
        record->setCategoryRawValue(raw);
        record->setSubcategoryRawValue(QStringLiteral("groceries"));
        record->setUserCorrected(true);
        record->setConfidence(0.5f);
        m_fixture->context().insert(record);
        return record;
    }

    void sortOrdersGrowOverEveryEntity()
    {
        const QUuid entity = QUuid::createUuid();
        add(QStringLiteral("a"));
        const CustomCategory b = add(QStringLiteral("b"), entity);
        add(QStringLiteral("c"));
        QCOMPARE(names(m_store->categories()), QStringList({"a=0", "b=1", "c=2"}));
        QCOMPARE(m_store->categories().at(1).entityId, std::optional<QUuid>(entity));
        // Leaves a=0 and c=2. The next number is one above the highest, 3, and not the count, 2,
        // which would collide with c.
        QVERIFY(m_store->delete_(b.id).ok());
        add(QStringLiteral("d"));
        QCOMPARE(names(m_store->categories()), QStringList({"a=0", "c=2", "d=3"}));
        // The unassigned sentinel is no entity.
        QCOMPARE(add(QStringLiteral("e"), FinancialEntityStore::unassignedID()).entityId, std::nullopt);
    }

    void deleteMovesTransactionsToOther()
    {
        const CustomCategory gone = add(QStringLiteral("gone"));
        const CustomCategory kept = add(QStringLiteral("kept"));
        auto a = transaction(gone.identifier());
        auto b = transaction(gone.identifier());
        auto lower = transaction(gone.identifier().toLower());
        auto other = transaction(kept.identifier());
        QVERIFY(m_fixture->context().save().ok());
        // Three rows carry this identifier in some form, but the lower-case one is not counted.
        QCOMPARE(m_store->transactionCount(gone.id), 2);

        QVERIFY(m_store->delete_(gone.id).ok());
        // a and b are the same objects that were inserted, so the move must show in memory without
        // fetching again. Only the category and subcategory change; the correction flag and
        // confidence stay.
        for (const auto &moved : {a, b}) {
            QCOMPARE(moved->categoryRawValue(), std::optional<QString>("other"));
            QCOMPARE(moved->subcategoryRawValue(), std::nullopt);
            QVERIFY(moved->userCorrected());
            QCOMPARE(moved->confidence(), std::optional<float>(0.5f));
        }
        // The delete saves its own work: nothing may be left pending in the context.
        QVERIFY(!m_fixture->context().hasChanges());
        // The comparison is exact: a lower-case identifier is left alone.
        QCOMPARE(lower->categoryRawValue(), std::optional<QString>(gone.identifier().toLower()));
        QCOMPARE(other->categoryRawValue(), std::optional<QString>(kept.identifier()));
        QCOMPARE(m_store->transactionCount(gone.id), 0);
        // Deleting does not renumber: "kept" keeps 1 although it is now alone.
        QCOMPARE(names(m_store->categories()), QStringList{"kept=1"});
        // Deleting what is not stored changes nothing.
        QSignalSpy changed(m_store.get(), &CustomCategoryStore::categoriesChanged);
        QVERIFY(m_store->delete_(gone.id).ok());
        QCOMPARE(changed.count(), 0);
    }

    void aFailedDeleteMovesNothing()
    {
        const CustomCategory category = add(QStringLiteral("c"));
        auto row = transaction(category.identifier());
        QVERIFY(m_fixture->context().save().ok());
        // From here the category row cannot be deleted, while the transaction table still accepts
        // writes. The move to "other" must therefore be undone together with the failed delete.
        QVERIFY(m_fixture->refuse("CustomCategoryEntity", "DELETE"));
        // The spies are attached after the setup, so the signal from add() is not counted.
        QSignalSpy error(m_store.get(), &CustomCategoryStore::lastErrorChanged);
        QSignalSpy changed(m_store.get(), &CustomCategoryStore::categoriesChanged);
        QVERIFY(!m_store->delete_(category.id).ok());
        QCOMPARE(error.count(), 1);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(row->categoryRawValue(), std::optional<QString>(category.identifier()));
        QCOMPARE(m_store->transactionCount(category.id), 1);
        QCOMPARE(m_store->categories().size(), 1);
    }

    void aFailedFetchStopsTheDelete()
    {
        const CustomCategory category = add(QStringLiteral("c"));
        transaction(category.identifier());
        QVERIFY(m_fixture->context().save().ok());
        // With the transaction table out of reach the delete cannot find the rows to move. It must
        // stop there and not remove the category, which would leave rows pointing at nothing.
        QVERIFY(m_fixture->hide("TransactionEntity"));
        QVERIFY(!m_store->delete_(category.id).ok());
        QVERIFY(m_store->lastError());
        QVERIFY(!m_fixture->context().hasChanges());
        // The table has to be back before transactionCount() reads it below.
        QVERIFY(m_fixture->restore("TransactionEntity"));
        QCOMPARE(m_store->categories().size(), 1);
        QCOMPARE(m_store->transactionCount(category.id), 1);
    }

    void aFailedCreateLeavesNothingBehind()
    {
        add(QStringLiteral("a"));
        QVERIFY(m_fixture->refuse("CustomCategoryEntity", "INSERT"));
        QSignalSpy error(m_store.get(), &CustomCategoryStore::lastErrorChanged);
        QSignalSpy changed(m_store.get(), &CustomCategoryStore::categoriesChanged);
        QVERIFY(!m_store->create(QStringLiteral("b"), QString(), QString(), std::nullopt).ok());
        QCOMPARE(error.count(), 1);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(names(m_store->categories()), QStringList{"a=0"});
        // The refused category must not linger in the context, where a later save would try to
        // insert it again.
        QVERIFY(!m_fixture->context().hasChanges());
    }

    void reorder_data()
    {
        // "to" is a position in the list as it was before the move, so 3 means behind the last of
        // three. For {2, 0} to 1, a and c are taken out, and the gap before b becomes position 0,
        // which gives a, c, b. The moved items keep their list order, not the order in "from".
        QTest::addColumn<QList<qsizetype>>("from");
        QTest::addColumn<qsizetype>("to");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("last to front") << QList<qsizetype>{2} << qsizetype(0) << QStringList({"c=0", "a=1", "b=2"});
        QTest::newRow("first to end") << QList<qsizetype>{0} << qsizetype(3) << QStringList({"b=0", "c=1", "a=2"});
        QTest::newRow("two before the last") << QList<qsizetype>{0, 1} << qsizetype(2)
                                             << QStringList({"a=0", "b=1", "c=2"});
        QTest::newRow("first and last to the middle") << QList<qsizetype>{2, 0} << qsizetype(1)
                                                      << QStringList({"a=0", "c=1", "b=2"});
    }
    void reorder()
    {
        QFETCH(QList<qsizetype>, from);
        QFETCH(qsizetype, to);
        QFETCH(QStringList, expected);
        add(QStringLiteral("a"));
        add(QStringLiteral("b"));
        add(QStringLiteral("c"));
        QVERIFY(m_store->reorder(from, to).ok());
        QCOMPARE(names(m_store->categories()), expected);
        // A second store on the same context loads the list for itself, so the new order must be
        // in the stored numbers and not just in the first store's list.
        CustomCategoryStore reloaded(m_fixture->context());
        QCOMPARE(names(reloaded.categories()), expected);
    }

    void categoriesOfAnEntity_data()
    {
        QTest::addColumn<int>("asked");         // -1 none, else index into {x, y}
        QTest::addColumn<int>("defaultEntity"); // -1 none
        QTest::addColumn<QStringList>("expected");
        // Without an entity every category is listed. Categories without an entity are shown for
        // the default entity only, so "loose" is missing for y, and also for x when no default is
        // given.
        QTest::newRow("no entity asked") << -1 << 0 << QStringList({"loose=0", "x=1", "y=2"});
        QTest::newRow("the default entity") << 0 << 0 << QStringList({"loose=0", "x=1"});
        QTest::newRow("another entity") << 1 << 0 << QStringList{"y=2"};
        QTest::newRow("no default entity") << 0 << -1 << QStringList{"x=1"};
    }
    void categoriesOfAnEntity()
    {
        QFETCH(int, asked);
        QFETCH(int, defaultEntity);
        QFETCH(QStringList, expected);
        const QList<QUuid> ids{QUuid::createUuid(), QUuid::createUuid()};
        add(QStringLiteral("loose"));
        add(QStringLiteral("x"), ids[0]);
        add(QStringLiteral("y"), ids[1]);
        // Maps the -1 of the data rows to no entity, and 0 or 1 to the ids made for this run.
        const auto pick = [&](int i) { return i < 0 ? std::nullopt : std::optional<QUuid>(ids[i]); };
        QCOMPARE(names(m_store->categories(pick(asked), pick(defaultEntity))), expected);
    }

    void lookupAndWrapping()
    {
        const CustomCategory a = add(QStringLiteral("a"));
        QCOMPARE(m_store->category(a.identifier()), std::optional<CustomCategory>(a));
        QCOMPARE(m_store->category(a.identifier().toLower()), std::nullopt);
        // "other" is the value transactions get after a delete, yet no custom category answers to
        // it.
        QCOMPARE(m_store->category(u"other"), std::nullopt);
        QCOMPARE(m_store->allAsAnyCategory(), QList<AnyCategory>{AnyCategory::custom(a)});
    }

    void notifiesOnlyWhenTheListChanges()
    {
        QSignalSpy changed(m_store.get(), &CustomCategoryStore::categoriesChanged);
        CustomCategory a = add(QStringLiteral("a"));
        QCOMPARE(changed.count(), 1);
        // Reading the same rows again must stay silent, so the count remains 1.
        m_store->load();
        m_store->refresh();
        QCOMPARE(changed.count(), 1);
        // Saved again with equal values: stamped, but the published list is the same.
        QVERIFY(m_store->update(a).ok());
        QCOMPARE(changed.count(), 1);
        a.name = QStringLiteral("renamed");
        a.entityId = QUuid::createUuid();  // not copied by an update
        QVERIFY(m_store->update(a).ok());
        QCOMPARE(changed.count(), 2);
        QCOMPARE(m_store->categories().first().name, QStringLiteral("renamed"));
        QCOMPARE(m_store->categories().first().entityId, std::nullopt);
        QVERIFY(!m_store->lastError());
    }

private:
    // Declared before the store: members are destroyed in reverse order, so the fixture outlives
    // it here too.
    std::unique_ptr<StoreFixture> m_fixture;
    std::unique_ptr<CustomCategoryStore> m_store;
};

QTEST_GUILESS_MAIN(TestCustomCategoryStore)
#include "tst_CustomCategoryStore.moc"
