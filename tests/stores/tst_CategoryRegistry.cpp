/*
 * Checks how a CategoryRegistry joins built-in, custom and community categories, in that order,
 * and which one wins when identifiers clash. Each test gets a fresh fixture; its context serves
 * both the CustomCategoryStore and the StoredCommunityCategories, so a record inserted and saved
 * there is what the registry sees. The registry itself is built within the test, with or without a
 * community source, and reads the custom store by reference to the same object the test changes.
 */
#include "core/UuidText.h"
#include "model/SyncedCategoryEntity.h"
#include "persistence/ModelContext.h"
#include "stores/CategoryRegistry.h"
#include "stores/CommunityCategorySource.h"
#include "stores/CustomCategoryStore.h"

#include "StoreTesting.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Stands in for the category sync service: its records in the same store.
class StoredCommunityCategories final : public CommunityCategorySource
{
public:
    explicit StoredCommunityCategories(ModelContext &context) : m_context(context) {}
    QList<std::shared_ptr<SyncedCategoryEntity>> cachedCategories() override
    {
        return fetchCachedCategories(m_context);
    }

private:
    // Not owned: the context belongs to the fixture and has to outlive this object.
    ModelContext &m_context;
};

// Builds the record only; a test still has to insert it and save the context. One label fills
// three text fields, so it does not matter here which of them is shown.
std::shared_ptr<SyncedCategoryEntity> community(const QString &key, const QString &label)
{
    return std::make_shared<SyncedCategoryEntity>(key, label, label, label, QStringLiteral("star"),
                                                  QStringLiteral("#00AA00"), QStringLiteral("community"), 1,
                                                  QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
}

QStringList rawValues(const QList<AnyCategory> &categories)
{
    QStringList out;
    for (const AnyCategory &category : categories)
        out.append(category.rawValue());
    return out;
}

}  // namespace

class TestCategoryRegistry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<StoreFixture>();
        QVERIFY(m_fixture->isValid());
        m_store = std::make_unique<CustomCategoryStore>(m_fixture->context());
        m_community = std::make_unique<StoredCommunityCategories>(m_fixture->context());
    }
    void cleanup()
    {
        // Reverse of the order in init: the source and the store both work on the fixture's
        // context, so the fixture goes last.
        m_community.reset();
        m_store.reset();
        m_fixture.reset();
    }

    void withNothingStoredOnlyTheBuiltInCategories()
    {
        CategoryRegistry registry(*m_store, m_community.get());
        QCOMPARE(CategoryRegistry::builtInCategories(), allCases<TransactionCategory>());
        QCOMPARE(registry.allCategories(), AnyCategory::allBuiltIn());
        // The totals 37, 38 and 39 and the offset 36 in the tests below build on this number;
        // adding a built-in category means changing them together.
        QCOMPARE(registry.allCategories().size(), 36);
        QVERIFY(registry.customAndCommunityCategories().isEmpty());
    }

    void builtInThenCustomThenCommunity()
    {
        const CustomCategory mine = m_store->create(QStringLiteral("mine"), QString(), QString(), std::nullopt).value();
        const QUuid shared = QUuid::createUuid();
        m_fixture->context().insert(community(QStringLiteral("community:") + uuidText(shared), QStringLiteral("shared")));
        QVERIFY(m_fixture->context().save().ok());

        // The community source is optional. Without one the stored community record is ignored,
        // giving 36 + 1 = 37.
        CategoryRegistry withoutSync(*m_store);
        QCOMPARE(withoutSync.allCategories().size(), 37);
        QCOMPARE(withoutSync.allCategories().mid(0, 36), AnyCategory::allBuiltIn());
        QCOMPARE(withoutSync.allCategories().last(), AnyCategory::custom(mine));

        CategoryRegistry registry(*m_store, m_community.get());
        const QList<AnyCategory> all = registry.allCategories();
        QCOMPARE(all.size(), 38);
        // A key of the form "community:" and an id comes out as "custom:" and the same id, so both
        // kinds share one form of identifier. That is also what makes a clash possible.
        QCOMPARE(rawValues(all).mid(36), QStringList({mine.identifier(), QStringLiteral("custom:") + uuidText(shared)}));
        QCOMPARE(registry.customAndCommunityCategories().last().name, QStringLiteral("shared"));
        QCOMPARE(registry.customAndCommunityCategories().last().sortOrder, 1001);
    }

    void aUserCategoryWinsOverACommunityOneWithItsIdentifier()
    {
        const CustomCategory mine = m_store->create(QStringLiteral("mine"), QString(), QString(), std::nullopt).value();
        // The same id as the user's category, so both end up with one identifier. The community
        // record is the one dropped.
        m_fixture->context().insert(community(QStringLiteral("community:") + uuidText(mine.id), QStringLiteral("clash")));
        // Two community records with one identifier both stay.
        m_fixture->context().insert(community(QStringLiteral("twin"), QStringLiteral("twin 1")));
        m_fixture->context().insert(community(QStringLiteral("twin"), QStringLiteral("twin 2")));
        QVERIFY(m_fixture->context().save().ok());
        CategoryRegistry registry(*m_store, m_community.get());
        QStringList shown;
        for (const CustomCategory &category : registry.customAndCommunityCategories())
            shown.append(category.name);
        QCOMPARE(shown, QStringList({"mine", "twin 1", "twin 2"}));
        // 36 built in, one of the user's and the two twins: 39.
        QCOMPARE(registry.allCategories().size(), 39);
    }

    void communityKeysSortAsAFileBrowserDoes()
    {
        // Inserted out of order and with one capital. Plain text order would give K3, k1, k10, k2;
        // the expected order ignores case and compares digits as numbers, so 2 comes before 10.
        for (const char *key : {"k10", "K3", "k2", "k1"})
            m_fixture->context().insert(community(QString::fromLatin1(key), QString::fromLatin1(key)));
        QVERIFY(m_fixture->context().save().ok());
        QStringList keys;
        for (const auto &record : CommunityCategorySource::fetchCachedCategories(m_fixture->context()))
            keys.append(record->key());
        QCOMPARE(keys, QStringList({"k1", "k2", "K3", "k10"}));
    }

    void changesOfTheCustomCategoriesAreForwarded()
    {
        CategoryRegistry registry(*m_store, m_community.get());
        QSignalSpy changed(&registry, &CategoryRegistry::changed);
        QVERIFY(m_store->create(QStringLiteral("a"), QString(), QString(), std::nullopt).ok());
        // Loading again finds the same categories and must stay silent, so the one signal counted
        // is that of the create.
        m_store->load();
        QCOMPARE(changed.count(), 1);
    }

private:
    std::unique_ptr<StoreFixture> m_fixture;
    std::unique_ptr<CustomCategoryStore> m_store;
    std::unique_ptr<StoredCommunityCategories> m_community;
};

QTEST_GUILESS_MAIN(TestCategoryRegistry)
#include "tst_CategoryRegistry.moc"
