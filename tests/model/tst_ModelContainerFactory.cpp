#include "core/Clock.h"
#include "core/SettingsStore.h"
#include "localization/L10n.h"
#include "model/CloudSyncSetting.h"
#include "model/FinancialEntity.h"
#include "model/ModelContainerFactory.h"
#include "model/TransactionMigrationPlan.h"
#include "persistence/ModelContext.h"
#include "platform/CloudMirror.h"
#include "platform/UnavailableCloudMirror.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

namespace {

class FakeSetting final : public CloudSyncSetting
{
public:
    bool isEnabled() const override { return enabled; }
    void setEnabled(bool e) override { enabled = e; }
    bool enabled = false;
};

class WorkingMirror final : public CloudMirror
{
public:
    PlatformResult<void> attach(ModelContainer &, const QString &identifier) override
    {
        attachedTo = identifier;
        return {};
    }
    QString attachedTo;
};

void verifySchema(const ModelContainer &container)
{
    const QStringList expected = {"TransactionEntity",   "LearnedCategoryRule",    "SavingsGoalEntity",
                                  "ColumnMappingProfile", "CustomCategoryEntity",   "SyncedCategoryEntity",
                                  "NetWorthItemEntity",  "NetWorthSnapshotEntity", "BankAccountEntity",
                                  "FinancialEntity",     "InterEntityTransfer"};
    QStringList names;
    for (const RecordSchema *type : container.schema().types())
        names.append(type->entityName());
    QCOMPARE(names, expected);
    QCOMPARE(container.schema().version(), (SchemaVersion{1, 0, 0}));
}

}  // namespace

class TestModelContainerFactory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void settingAbsentGivesLocalStore();
    void failingMirrorFallsBackToLocalAndKeepsTheReason();
    void demoStoreOnlyWhenAsked();
    void settingIsReadFromStandardSettings();
    void declaredSchemaHistory();

private:
    std::shared_ptr<FakeSetting> m_setting;
};

void TestModelContainerFactory::init()
{
    m_setting = std::make_shared<FakeSetting>();
    ModelContainerFactory::setCloudSyncSetting(m_setting);
    ModelContainerFactory::setCloudMirror(std::make_shared<UnavailableCloudMirror>());
    ModelContainerFactory::setCloudSyncActive(false);
    ModelContainerFactory::setLastCloudSyncError(std::nullopt);
    ModelContainerFactory::setDemoSeeder(nullptr);
    QFile::remove(ModelContainerFactory::storeFilePath());
}

void TestModelContainerFactory::cleanup()
{
    ModelContainerFactory::setDemoSeeder(nullptr);
}

void TestModelContainerFactory::settingAbsentGivesLocalStore()
{
    QVERIFY(!qEnvironmentVariable("TILLWISE_HOME").isEmpty());
    QCOMPARE(ModelContainerFactory::storeFilePath(),
             QDir(qEnvironmentVariable("TILLWISE_HOME")).filePath(QStringLiteral("default.store")));
    QVERIFY(!ModelContainerFactory::isCloudSyncEnabled());
    auto container = ModelContainerFactory::makeSharedContainer();
    QVERIFY(container.ok());
    verifySchema(*container.value());
    QVERIFY(!container.value()->configuration().isStoredInMemoryOnly);
    QVERIFY(!container.value()->configuration().cloudContainerIdentifier);
    QVERIFY(QFile::exists(ModelContainerFactory::storeFilePath()));
    QVERIFY(!ModelContainerFactory::isCloudSyncActive());
    QCOMPARE(ModelContainerFactory::lastCloudSyncError(), std::nullopt);
}

void TestModelContainerFactory::failingMirrorFallsBackToLocalAndKeepsTheReason()
{
    ModelContainerFactory::setCloudSyncEnabled(true);
    QVERIFY(m_setting->enabled);
    {
        auto container = ModelContainerFactory::makeSharedContainer();
        QVERIFY(container.ok());
        verifySchema(*container.value());
        QVERIFY(!container.value()->configuration().cloudContainerIdentifier);
        QVERIFY(!container.value()->cloudMirror());
        QVERIFY(!ModelContainerFactory::isCloudSyncActive());
        QCOMPARE(ModelContainerFactory::lastCloudSyncError(), std::optional<QString>(L10n::string(u"no_icloud_account")));
        // The fallback store is the usual file, usable as ever.
        auto entity = std::make_shared<FinancialEntity>();
        container.value()->mainContext().insert(entity);
        QVERIFY(container.value()->mainContext().save().ok());
    }
    // A later mirrored container that opens clears the reason.
    auto mirror = std::make_shared<WorkingMirror>();
    ModelContainerFactory::setCloudMirror(mirror);
    {
        auto container = ModelContainerFactory::makeSharedContainer();
        QVERIFY(container.ok());
        verifySchema(*container.value());
        QCOMPARE(mirror->attachedTo, QStringLiteral("iCloud.net.quenmoor.tillwise"));
        QVERIFY(ModelContainerFactory::isCloudSyncActive());
        QCOMPARE(ModelContainerFactory::lastCloudSyncError(), std::nullopt);
        QCOMPARE(container.value()->mainContext().fetchCount(FetchDescriptor<FinancialEntity>()).value(), 1);
    }
    // Turning the setting off gives the local store again.
    ModelContainerFactory::setCloudSyncEnabled(false);
    auto container = ModelContainerFactory::makeSharedContainer();
    QVERIFY(container.ok());
    QVERIFY(!ModelContainerFactory::isCloudSyncActive());
    QCOMPARE(ModelContainerFactory::lastCloudSyncError(), std::nullopt);
}

void TestModelContainerFactory::demoStoreOnlyWhenAsked()
{
    int seeded = 0;
    QDateTime reference;
    ModelContainerFactory::setDemoSeeder([&](ModelContext &context, const QDateTime &now) {
        ++seeded;
        reference = now;
        context.insert(std::make_shared<FinancialEntity>());
        (void)context.save();
    });
    auto none = ModelContainerFactory::makeDemoContainerIfRequested({QStringLiteral("tillwise"),
                                                                     QStringLiteral("-ScreenshotDemoX")});
    QVERIFY(none.ok());
    QVERIFY(!none.value());
    QCOMPARE(seeded, 0);

    // The demo leaves the process-wide outcome as it was and never reads the setting.
    ModelContainerFactory::setCloudSyncActive(true);
    ModelContainerFactory::setLastCloudSyncError(QStringLiteral("earlier"));
    m_setting->enabled = true;
    const QDateTime now(QDate(2025, 1, 10), QTime(12, 0));
    ScopedFixedClock clock(now);
    auto demo = ModelContainerFactory::makeDemoContainerIfRequested({QStringLiteral("tillwise"),
                                                                     QStringLiteral("-ScreenshotDemo")});
    QVERIFY(demo.ok());
    QVERIFY(demo.value().has_value());
    const auto &container = *demo.value();
    verifySchema(*container);
    QVERIFY(container->configuration().isStoredInMemoryOnly);
    QCOMPARE(seeded, 1);
    QCOMPARE(reference, now);
    QCOMPARE(container->mainContext().fetchCount(FetchDescriptor<FinancialEntity>()).value(), 1);
    QVERIFY(!QFile::exists(ModelContainerFactory::storeFilePath()));
    QVERIFY(ModelContainerFactory::isCloudSyncActive());
    QCOMPARE(ModelContainerFactory::lastCloudSyncError(), std::optional<QString>(QStringLiteral("earlier")));

    // Another context of the in-memory container sees the same data.
    ModelContext other(*container);
    QCOMPARE(other.fetchCount(FetchDescriptor<FinancialEntity>()).value(), 1);
}

void TestModelContainerFactory::settingIsReadFromStandardSettings()
{
    ModelContainerFactory::setCloudSyncSetting(nullptr);
    const auto restore = qScopeGuard([] { SettingsStore::standard().remove(QStringLiteral("icloud.dataSyncEnabled")); });
    QVERIFY(!ModelContainerFactory::isCloudSyncEnabled());
    QVERIFY(SettingsStore::standard().setBool(QStringLiteral("icloud.dataSyncEnabled"), true));
    QVERIFY(ModelContainerFactory::isCloudSyncEnabled());
    auto container = ModelContainerFactory::makeSharedContainer();
    QVERIFY(container.ok());
    QVERIFY(!ModelContainerFactory::isCloudSyncActive());
    QVERIFY(ModelContainerFactory::lastCloudSyncError().has_value());
    ModelContainerFactory::setCloudSyncEnabled(false);
    QCOMPARE(SettingsStore::standard().value(QStringLiteral("icloud.dataSyncEnabled")), QVariant(false));
}

void TestModelContainerFactory::declaredSchemaHistory()
{
    const QList<Schema> schemas = TransactionMigrationPlan::schemas();
    QCOMPARE(schemas.size(), 5);
    const QStringList classes = {QStringLiteral("TransactionEntity"), QStringLiteral("LearnedCategoryRule"),
                                 QStringLiteral("SavingsGoalEntity"), QStringLiteral("ColumnMappingProfile")};
    QList<MigrationStage> expectedStages;
    for (int i = 0; i < schemas.size(); ++i) {
        QCOMPARE(schemas[i].version(), (SchemaVersion{i + 1, 0, 0}));
        QStringList names;
        for (const RecordSchema *type : schemas[i].types())
            names.append(type->entityName());
        // Each version adds one class, but the last repeats the one before.
        QCOMPARE(names, classes.first(std::min(i + 1, 4)));
        if (i > 0)
            expectedStages.append({SchemaVersion{i, 0, 0}, SchemaVersion{i + 1, 0, 0}});
    }
    QCOMPARE(TransactionMigrationPlan::stages(), expectedStages);
    // The containers use none of them.
    QCOMPARE(ModelContainerFactory::schema().types().size(), 11);
    QCOMPARE(ModelContainerFactory::schema().version(), (SchemaVersion{1, 0, 0}));
}

QTEST_GUILESS_MAIN(TestModelContainerFactory)
#include "tst_ModelContainerFactory.moc"
