#include "shell/ShellServices.h"

#include "shell/OfflineServices.h"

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
    if (!installedModelVersion)
        installedModelVersion = [] { return std::optional<QString>(); };
}
