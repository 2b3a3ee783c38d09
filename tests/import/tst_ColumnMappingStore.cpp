/*
 * Checks that column mappings are stored as one profile for a set of headers, and that a save that
 * cannot be written is reported and undone. Each test opens its own in-memory container and works
 * through its main context, so nothing carries over.
 */
#include "import/ColumnMappingStore.h"
#include "model/ModelContainerFactory.h"
#include "persistence/ModelContainer.h"
#include "persistence/ModelContext.h"

#include "StoreTesting.h"

#include <QtTest>

class TestColumnMappingStore : public QObject
{
    Q_OBJECT

    std::shared_ptr<ModelContainer> makeContainer(bool allowsSave = true)
    {
        ModelConfiguration config = ModelConfiguration::inMemory();
        config.allowsSave = allowsSave;
        return openLedgerContainer(config);
    }

private Q_SLOTS:
    void saveTwiceKeepsOneProfile()
    {
        auto container = makeContainer();
        ColumnMappingStore store(container->mainContext());
        const ColumnMappingProfile::Mapping first{{0, ColumnRole::date}, {1, ColumnRole::amount}};
        const ColumnMappingProfile::Mapping second{{0, ColumnRole::date}, {2, ColumnRole::amount}};
        // The key is built from trimmed, lower-cased and sorted headers, so both calls lead to
        // "bedrag|datum" and the second one updates the first profile.
        QVERIFY(store.saveMapping({" Datum ", "BEDRAG"}, first, u';', 1, BankSource::unknown));
        QVERIFY(store.saveMapping({"bedrag", "datum"}, second, u',', 4, BankSource::kbc));

        auto all = container->mainContext().fetch(FetchDescriptor<ColumnMappingProfile>());
        QVERIFY(all);
        QCOMPARE(all.value().size(), 1);
        const auto profile = all.value().first();
        QCOMPARE(profile->profileKey(), QStringLiteral("bedrag|datum"));
        QCOMPARE(profile->usageCount(), 2);
        QCOMPARE(profile->mapping(), std::optional(second));
        // A repeated save replaces the mapping and raises the usage count. Delimiter, header row
        // and bank keep their first values, although the second call passed others.
        QCOMPARE(profile->delimiter(), QStringLiteral(";"));
        QCOMPARE(profile->headerRowIndex(), 1);
        QCOMPARE(profile->bankSource(), QStringLiteral("Unknown"));

        QVERIFY(store.recordUsage({"Datum", "Bedrag"}));
        QCOMPARE(profile->usageCount(), 3);
        // Headers without a profile are no error, and they leave nothing unsaved behind.
        QVERIFY(store.recordUsage({"Other"}));
        QVERIFY(!container->mainContext().hasChanges());
    }

    void failedSaveIsReported()
    {
        auto container = makeContainer(false);
        ColumnMappingStore store(container->mainContext());
        const auto result = store.saveMapping({"a", "b"}, {{0, ColumnRole::date}}, u';', 0, BankSource::unknown);
        QVERIFY(!result.ok());
        QVERIFY(!container->mainContext().hasChanges());
        // The refused profile must not linger in the context, or a later lookup would find it.
        QVERIFY(!store.findMapping({"a", "b"}));
    }
};

QTEST_GUILESS_MAIN(TestColumnMappingStore)
#include "tst_ColumnMappingStore.moc"
