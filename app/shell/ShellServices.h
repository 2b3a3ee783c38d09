#pragma once

#include "backend/CrashReporting.h"
#include "backend/UsageAnalytics.h"
#include "shell/AccountSession.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CloudKeyValueStore;
class CloudSettingsService;
class ContributionSubmitting;
class ReviewGate;
class SettingsStore;
class SpendingAlertSettingsSource;

// The services the application shell calls that other parts of the program provide;
// each one absent gets the program's own (over the process's backend client, sending
// nothing without consent or sign-in). GUI thread.
struct ShellServices
{
    std::shared_ptr<CrashReporting> crashReporting;
    std::shared_ptr<UsageAnalytics> analytics;
    std::shared_ptr<AccountSession> account;
    // What the window's transaction store shares corrections with and asks after an import.
    std::shared_ptr<ContributionSubmitting> contributions;
    std::shared_ptr<ReviewGate> reviewGate;
    // Creates the process-wide backend client (not in the screenshot demonstration).
    std::function<void()> createBackendClient;
    // The default entity's spending-alert settings; completeWith gives the plain keys' holder.
    std::shared_ptr<SpendingAlertSettingsSource> alertSettings;
    // The installed classifier model's version text; none means the built-in one.
    std::function<std::optional<QString>()> installedModelVersion;
    // The alert settings' sync through the cloud key-value store, one for the program:
    // started at start-up when its switch is on, so that it pulls what other machines
    // wrote, else when the settings window first needs it.
    std::shared_ptr<CloudKeyValueStore> cloudStore;
    std::shared_ptr<CloudSettingsService> settingsSync;

    // Fills every absent service with the program's own over `settings`.
    void completeWith(SettingsStore &settings);
    // The settings sync over `settings`, made (with the data folder's key-value file when
    // no cloud store was given) unless it exists.
    CloudSettingsService &startSettingsSync(SettingsStore &settings);

    // The classifier version shipped inside the program.
    static constexpr const char *bundledModelVersion = "4.6.1";
};
