#pragma once

#include "persistence/ModelContainer.h"
#include "persistence/StoreResult.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class CloudMirror;
class CloudSyncSetting;
class ModelContext;
class RecordSchema;

// Builds the ledger's container: on disk and mirrored to the cloud, on disk only, or in
// memory for the screenshot demonstration. Every call builds a new container. Used on
// the main thread.
class ModelContainerFactory
{
public:
    ModelContainerFactory() = delete;

    static constexpr const char *cloudContainerIdentifier = "iCloud.net.quenmoor.tillwise";
    static constexpr const char *storeFileName = "default.store";

    // The eleven stored record classes, in schema order.
    static const QList<const RecordSchema *> &modelTypes();
    // The schema (version 1.0.0) with the indexes the stores fetch by.
    static Schema schema();

    // Mirrored when the setting is on and the mirror opens, local otherwise; records the
    // outcome in isCloudSyncActive() and lastCloudSyncError().
    static StoreResult<std::shared_ptr<ModelContainer>> makeSharedContainer();
    static StoreResult<std::shared_ptr<ModelContainer>> makeCloudContainer();
    static StoreResult<std::shared_ptr<ModelContainer>> makeLocalContainer(bool inMemory);
    // With exactly "-ScreenshotDemo" among the arguments: an in-memory container seeded
    // with the demonstration data; otherwise none and nothing is built.
    static StoreResult<std::optional<std::shared_ptr<ModelContainer>>>
    makeDemoContainerIfRequested(const QStringList &arguments = QCoreApplication::arguments());

    static bool isCloudSyncEnabled();
    static void setCloudSyncEnabled(bool enabled);
    static bool isCloudSyncActive();
    static void setCloudSyncActive(bool active);
    static std::optional<QString> lastCloudSyncError();
    static void setLastCloudSyncError(std::optional<QString> error);
    // Whether this system has a cloud mirror to sync with (none on Linux): without one,
    // the ledger is kept on this computer only, whatever the setting says.
    static bool isCloudMirrorAvailable();

    // The program's data folder: $TILLWISE_HOME when set, else the application data folder.
    static QString dataFolder();
    static QString storeFilePath();

    // Seams: the settings the choice is read from (the standard settings store unless
    // replaced), the cloud mirror (none available here), and the demo seeding
    // (given the main context and the reference instant; does nothing until set).
    static void setCloudSyncSetting(std::shared_ptr<CloudSyncSetting> setting);  // nullptr: the standard one
    static void setCloudMirror(std::shared_ptr<CloudMirror> mirror);
    using DemoSeeder = std::function<void(ModelContext &context, const QDateTime &referenceDate)>;
    static void setDemoSeeder(DemoSeeder seeder);
};
