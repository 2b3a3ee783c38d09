#include "shell/ShellServices.h"

#include "categorization/ModelUpdateService.h"
#include "shell/OfflineServices.h"
#include "shell/SpendingAlertSettingsBridge.h"

void ShellServices::completeWith(SettingsStore &settings)
{
    if (!crashReporting)
        crashReporting = std::make_shared<OfflineCrashReporting>(settings);
    if (!analytics)
        analytics = std::make_shared<OfflineUsageAnalytics>(settings);
    if (!account)
        account = std::make_shared<SignedOutAccountSession>(settings);
    if (!createBackendClient)
        createBackendClient = [] {};
    if (!alertSettings)
        alertSettings = std::make_shared<SpendingAlertSettingsBridge>(settings);
    if (!installedModelVersion) {
        // Reads the installed model's record afresh each time; no backend call.
        installedModelVersion = [] {
            const ModelUpdateService updates(nullptr, ModelUpdateService::bundleAppVersion());
            return updates.installedModel() ? std::optional<QString>(updates.installedModel()->version)
                                            : std::optional<QString>();
        };
    }
}
