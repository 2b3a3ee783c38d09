/*
 * Fills the gaps in the shell's set of services and creates the settings sync on demand. A service
 * the caller supplied is kept, so completeWith can run over a partly filled set and a repeated
 * call replaces nothing. The backend-based defaults share one client.
 */
#include "shell/ShellServices.h"

#include "categorization/ModelUpdateService.h"
#include "backend/AnalyticsService.h"
#include "backend/ContributionService.h"
#include "backend/CrashReporter.h"
#include "backend/LiveSupabaseClient.h"
#include "platform/CloudKeyValueStore.h"
#include "shell/BackendAccountSession.h"
#include "system/CloudSettingsService.h"
#include "system/ReviewRequestService.h"

#include <QCoreApplication>
#include "shell/SpendingAlertSettingsBridge.h"

void ShellServices::completeWith(SettingsStore &settings)
{
    if (!crashReporting)
        crashReporting = std::make_shared<CrashReporter>(settings);
    if (!analytics)
        analytics = std::make_shared<AnalyticsService>(settings);
    if (!account)
        account = std::make_shared<BackendAccountSession>(LiveSupabaseClient::shared(), settings, QCoreApplication::arguments());
    if (!createBackendClient)
        createBackendClient = [] { LiveSupabaseClient::shared(); };
    if (!contributions)
        contributions = std::make_shared<ContributionService>(LiveSupabaseClient::shared());
    // Needs analytics, so it must come after the step that fills it; moved above, it could be
    // handed a null pointer.
    if (!reviewGate)
        reviewGate = std::make_shared<ReviewRequestService>(settings, analytics);
    if (!alertSettings)
        alertSettings = std::make_shared<SpendingAlertSettingsBridge>(settings);
    if (!installedModelVersion) {
        // Reads the installed model's record afresh each time; no backend call.
        installedModelVersion = [] {
            // Made anew inside the call, so a model installed while the program runs shows up on
            // the next call.
            const ModelUpdateService updates(nullptr, ModelUpdateService::bundleAppVersion());
            return updates.installedModel() ? std::optional<QString>(updates.installedModel()->version)
                                            : std::optional<QString>();
        };
    }
}

CloudSettingsService &ShellServices::startSettingsSync(SettingsStore &settings)
{
    // Later calls return the first sync, whatever store they pass in `settings`.
    if (!settingsSync) {
        if (!cloudStore)
            cloudStore = std::make_shared<FileCloudKeyValueStore>();
        // The sync gets the cloud store by reference while this struct keeps ownership, so
        // cloudStore must not be replaced once the sync exists.
        settingsSync = std::make_shared<CloudSettingsService>(*cloudStore, settings);
    }
    return *settingsSync;
}
