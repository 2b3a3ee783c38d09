/*
 * Builds the ledger's storage container from one schema and keeps the process-wide record of how
 * syncing went. makeSharedContainer() tries the mirrored store when the setting is on and falls
 * back to the same file without a mirror; the demonstration takes the in-memory variant instead.
 * Setting, mirror, seeder and outcome sit in a single state object, so replacements for them have
 * to be put in place before a container is built.
 */
#include "model/ModelContainerFactory.h"

#include "core/Clock.h"
#include "core/DataDirectory.h"
#include "core/ScreenshotDemoSwitch.h"
#include "core/SettingsStore.h"
#include "model/BankAccountEntity.h"
#include "model/CloudSyncSetting.h"
#include "model/ColumnMappingProfile.h"
#include "model/CustomCategoryEntity.h"
#include "model/FinancialEntity.h"
#include "model/InterEntityTransfer.h"
#include "model/LearnedCategoryRule.h"
#include "model/NetWorthItemEntity.h"
#include "model/NetWorthSnapshotEntity.h"
#include "model/SavingsGoalEntity.h"
#include "model/SyncedCategoryEntity.h"
#include "model/TransactionEntity.h"
#include "persistence/ModelContext.h"
#include "platform/UnavailableCloudMirror.h"

#include <QDir>

namespace {

// The choice as the standard settings store keeps it.
class StandardCloudSyncSetting final : public CloudSyncSetting
{
public:
    bool isEnabled() const override { return SettingsStore::standard().boolValue(QString::fromLatin1(key)); }
    void setEnabled(bool enabled) override { SettingsStore::standard().setBool(QString::fromLatin1(key), enabled); }
};

// One instance serves the whole process. `cloudSyncActive` and `lastCloudSyncError` tell how
// syncing turned out, not what was chosen; the choice is kept behind `setting`.
struct FactoryState
{
    bool cloudSyncActive = false;
    std::optional<QString> lastCloudSyncError;
    std::shared_ptr<CloudSyncSetting> setting = std::make_shared<StandardCloudSyncSetting>();
    std::shared_ptr<CloudMirror> mirror = std::make_shared<UnavailableCloudMirror>();
    ModelContainerFactory::DemoSeeder seeder;
};

FactoryState &state()
{
    static FactoryState s;
    return s;
}

}  // namespace

const QList<const RecordSchema *> &ModelContainerFactory::modelTypes()
{
    // Holds addresses, so what each schemaMetadata() returns has to outlive every use of the list.
    static const QList<const RecordSchema *> types = {
        &TransactionEntity::schemaMetadata(),
        &LearnedCategoryRule::schemaMetadata(),
        &SavingsGoalEntity::schemaMetadata(),
        &ColumnMappingProfile::schemaMetadata(),
        &CustomCategoryEntity::schemaMetadata(),
        &SyncedCategoryEntity::schemaMetadata(),
        &NetWorthItemEntity::schemaMetadata(),
        &NetWorthSnapshotEntity::schemaMetadata(),
        &BankAccountEntity::schemaMetadata(),
        &FinancialEntity::schemaMetadata(),
        &InterEntityTransfer::schemaMetadata(),
    };
    return types;
}

Schema ModelContainerFactory::schema()
{
    // Entity and field names are plain strings here: a renamed field has to be changed in this
    // list by hand, as the compiler does not compare them.
    auto index = [](const char *entity, std::initializer_list<const char *> fields) {
        Schema::Index i;
        i.entityName = QString::fromLatin1(entity);
        for (const char *f : fields)
            i.fieldNames.append(QString::fromLatin1(f));
        return i;
    };
    return Schema(modelTypes(), SchemaVersion{1, 0, 0},
                  {
                      index("TransactionEntity", {"date"}),
                      index("TransactionEntity", {"id"}),
                      index("TransactionEntity", {"accountId"}),
                      index("LearnedCategoryRule", {"merchantKey"}),
                      index("LearnedCategoryRule", {"entityId"}),
                      index("SavingsGoalEntity", {"id"}),
                      index("SavingsGoalEntity", {"entityId"}),
                      index("ColumnMappingProfile", {"profileKey"}),
                      index("CustomCategoryEntity", {"id"}),
                      index("CustomCategoryEntity", {"entityId"}),
                      index("SyncedCategoryEntity", {"key"}),
                      index("NetWorthItemEntity", {"entityId"}),
                      index("NetWorthSnapshotEntity", {"entityId", "day"}),
                      index("BankAccountEntity", {"id"}),
                      index("BankAccountEntity", {"entityId"}),
                      index("FinancialEntity", {"id"}),
                      index("InterEntityTransfer", {"sourceEntityId"}),
                      index("InterEntityTransfer", {"destinationEntityId"}),
                  });
}

QString ModelContainerFactory::dataFolder()
{
    return dataDirectory();
}

QString ModelContainerFactory::storeFilePath()
{
    return QDir(dataFolder()).filePath(QString::fromLatin1(storeFileName));
}

StoreResult<std::shared_ptr<ModelContainer>> ModelContainerFactory::makeCloudContainer()
{
    ModelConfiguration configuration = ModelConfiguration::onDisk(storeFilePath());
    configuration.cloudContainerIdentifier = QString::fromLatin1(cloudContainerIdentifier);
    auto container = ModelContainer::create(schema(), configuration);
    if (!container)
        return container;
    const std::shared_ptr<CloudMirror> mirror = state().mirror;
    // setCloudMirror() accepts nullptr, so the mirror can be missing altogether; that is reported
    // with the same code as a failed attach, only without a description.
    if (!mirror)
        return StoreError(StoreError::Kind::cloudUnavailable, QString(), QStringLiteral("no_icloud_account"));
    // The container is given the mirror only after a successful attach, so none leaves here with a
    // mirror that refused it.
    if (auto attached = mirror->attach(*container.value(), *configuration.cloudContainerIdentifier); !attached)
        return StoreError(StoreError::Kind::cloudUnavailable, attached.error().description,
                          QStringLiteral("no_icloud_account"));
    container.value()->setCloudMirror(mirror);
    return container;
}

StoreResult<std::shared_ptr<ModelContainer>> ModelContainerFactory::makeLocalContainer(bool inMemory)
{
    // The on-disk variant opens the same file as makeCloudContainer(), so the ledger's data stay
    // in place when syncing is switched on or off.
    return ModelContainer::create(schema(), inMemory ? ModelConfiguration::inMemory()
                                                     : ModelConfiguration::onDisk(storeFilePath()));
}

StoreResult<std::shared_ptr<ModelContainer>> ModelContainerFactory::makeSharedContainer()
{
    if (isCloudSyncEnabled()) {
        auto cloud = makeCloudContainer();
        if (cloud) {
            setCloudSyncActive(true);
            setLastCloudSyncError(std::nullopt);
            return cloud;
        }
        // A failure to open the store and a failure to attach both end here. The setting stays on,
        // so the next call tries the cloud again, and the error remains recorded even if the local
        // container fails as well.
        setCloudSyncActive(false);
        setLastCloudSyncError(cloud.error().localizedDescription());
        return makeLocalContainer(false);
    }
    setCloudSyncActive(false);
    // Clears an error left by an earlier attempt: with syncing off there is nothing to report.
    setLastCloudSyncError(std::nullopt);
    return makeLocalContainer(false);
}

StoreResult<std::optional<std::shared_ptr<ModelContainer>>>
ModelContainerFactory::makeDemoContainerIfRequested(const QStringList &arguments)
{
    // Three results are possible: an error, success with an empty optional when no demonstration
    // was asked for, and success with a container.
    if (!hasScreenshotDemoArgument(arguments))
        return std::optional<std::shared_ptr<ModelContainer>>();
    auto container = makeLocalContainer(true);
    if (!container)
        return container.error();
    // Calling an empty std::function throws, hence the test; without a seeder the container is
    // returned as it was created.
    if (state().seeder)
        state().seeder(container.value()->mainContext(), Clock::now());
    return std::optional<std::shared_ptr<ModelContainer>>(container.value());
}

bool ModelContainerFactory::isCloudSyncEnabled()
{
    return state().setting && state().setting->isEnabled();
}

void ModelContainerFactory::setCloudSyncEnabled(bool enabled)
{
    // Changes the choice only. A container already built is left as it is; the next
    // makeSharedContainer() reads the new value.
    if (state().setting)
        state().setting->setEnabled(enabled);
}

bool ModelContainerFactory::isCloudSyncActive()
{
    return state().cloudSyncActive;
}

void ModelContainerFactory::setCloudSyncActive(bool active)
{
    state().cloudSyncActive = active;
}

std::optional<QString> ModelContainerFactory::lastCloudSyncError()
{
    return state().lastCloudSyncError;
}

void ModelContainerFactory::setLastCloudSyncError(std::optional<QString> error)
{
    state().lastCloudSyncError = std::move(error);
}

bool ModelContainerFactory::isCloudMirrorAvailable()
{
    return state().mirror && state().mirror->isAvailable();
}

void ModelContainerFactory::setCloudSyncSetting(std::shared_ptr<CloudSyncSetting> setting)
{
    // A null argument brings back the standard setting, so `setting` is never null after this
    // call.
    state().setting = setting ? std::move(setting) : std::make_shared<StandardCloudSyncSetting>();
}

void ModelContainerFactory::setCloudMirror(std::shared_ptr<CloudMirror> mirror)
{
    // Null is kept as given: isCloudMirrorAvailable() then answers false and makeCloudContainer()
    // fails.
    state().mirror = std::move(mirror);
}

void ModelContainerFactory::setDemoSeeder(DemoSeeder seeder)
{
    state().seeder = std::move(seeder);
}
