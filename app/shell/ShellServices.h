#pragma once

#include "shell/AccountSession.h"
#include "shell/CrashReporting.h"
#include "shell/UsageAnalytics.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class SettingsStore;
class SpendingAlertSettingsSource;

// The services the application shell calls that other parts of the program provide;
// each one absent gets its stand-in. GUI thread.
struct ShellServices
{
    std::shared_ptr<CrashReporting> crashReporting;
    std::shared_ptr<UsageAnalytics> analytics;
    std::shared_ptr<AccountSession> account;
    // Creates the process-wide backend client (not in the screenshot demonstration).
    std::function<void()> createBackendClient;
    // The default entity's spending-alert settings; completeWith gives the plain keys' holder.
    std::shared_ptr<SpendingAlertSettingsSource> alertSettings;
    // The installed classifier model's version text; none means the built-in one.
    std::function<std::optional<QString>()> installedModelVersion;

    // Fills every absent service with its stand-in over `settings`.
    void completeWith(SettingsStore &settings);

    // The classifier version shipped inside the program.
    static constexpr const char *bundledModelVersion = "4.6.1";
};
