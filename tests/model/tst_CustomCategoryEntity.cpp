/*
 * Checks the stored form of a custom category: construction, conversion to the plain
 * CustomCategory value, update from such a value, and a save and reload through an on-disk
 * container. The timing checks install a stepping clock before the record is built, because the
 * constructor reads it, and cleanup() restores the clock afterwards.
 */
#include "core/Clock.h"
#include "model/CustomCategoryEntity.h"
#include "model/ModelContainerFactory.h"
#include "persistence/ModelContext.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
const QUuid kId = QUuid::fromString(u"{6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b}");
const QUuid kEntity = QUuid::fromString(u"{00000000-1111-2222-3333-444444444444}");
const QDateTime kStart(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC);
} // namespace

class TestCustomCategoryEntity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { Clock::reset(); }

    void designatedInitialiser()
    {
        // Each reading of the clock moves it on by 1000 ms, which makes the order of readings
        // visible in the timestamps.
        Clock::setStepping(kStart, 1000);
        CustomCategoryEntity record(kId, QStringLiteral("Hobby"), QStringLiteral("tag.fill"),
                                    QStringLiteral("#4A90D9"), 4);
        QCOMPARE(record.id(), kId);
        QCOMPARE(record.name(), u"Hobby");
        QCOMPARE(record.sortOrder(), 4);
        QCOMPARE(record.entityId(), std::nullopt);
        // Declared defaults read the clock first; then createdAt, then modifiedAt.
        QVERIFY(record.createdAt() < record.modifiedAt());
        // Exactly one step apart, so nothing else reads the clock between the two.
        QCOMPARE(record.createdAt().msecsTo(record.modifiedAt()), 1000);
    }

    void toValueAndUpdate()
    {
        Clock::setStepping(kStart, 1000);
        CustomCategoryEntity record(kId, QStringLiteral("Hobby"), QStringLiteral("tag.fill"),
                                    QStringLiteral("#4A90D9"), 4);
        // The constructor call above carries no entity, so it is set separately.
        record.setEntityId(kEntity);
        const CustomCategory value = record.toCustomCategory();
        // The extra parentheses keep the commas inside the braces from being taken as macro
        // argument separators.
        QCOMPARE(value, (CustomCategory{kId, QStringLiteral("Hobby"), QStringLiteral("tag.fill"),
                                        QStringLiteral("#4A90D9"), 4, kEntity}));

        // Taken before update(), which changes the record in place.
        const QDateTime created = record.createdAt();
        const QDateTime modified = record.modifiedAt();
        CustomCategory changed{QUuid::createUuid(), QStringLiteral("Club"), QStringLiteral("star"),
                               QStringLiteral("#000000"), 9, std::nullopt};
        record.update(changed);
        QCOMPARE(record.id(), kId);
        // The new value has no entity, yet the record keeps its own. This differs from the bank
        // account record, whose update() does write entityId.
        QCOMPARE(record.entityId(), std::optional(kEntity));
        QCOMPARE(record.createdAt(), created);
        QVERIFY(record.modifiedAt() > modified);
        QCOMPARE(record.name(), u"Club");
        QCOMPARE(record.iconName(), u"star");
        QCOMPARE(record.colorHex(), u"#000000");
        QCOMPARE(record.sortOrder(), 9);
    }

    void valueSurvivesTheStore()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ledger.store"));
        // Declared outside the block, so the expected value outlives the first container.
        CustomCategory value;
        {
            auto container = ModelContainer::create(ModelContainerFactory::schema(), ModelConfiguration::onDisk(path));
            QVERIFY(container.ok());
            auto record = std::make_shared<CustomCategoryEntity>(kId, QStringLiteral("Hobby"),
                                                                 QStringLiteral("tag.fill"),
                                                                 QStringLiteral("#4A90D9"), 4);
            record->setEntityId(kEntity);
            value = record->toCustomCategory();
            container.value()->mainContext().insert(record);
            QVERIFY(container.value()->mainContext().save().ok());
        }
        // The first container is gone by now, so the record has to be read back from the file.
        auto container = ModelContainer::create(ModelContainerFactory::schema(), ModelConfiguration::onDisk(path));
        QVERIFY(container.ok());
        // No condition is given, so this would also bring up any stray extra record.
        auto rows = container.value()->mainContext().fetch(FetchDescriptor<CustomCategoryEntity>());
        QVERIFY(rows.ok());
        QCOMPARE(rows.value().size(), 1);
        // The value has no timestamps, so createdAt and modifiedAt are not covered here.
        QCOMPARE(rows.value().first()->toCustomCategory(), value);
    }
};

QTEST_GUILESS_MAIN(TestCustomCategoryEntity)
#include "tst_CustomCategoryEntity.moc"
