#pragma once

#include "system/SyncStatus.h"

#include <QObject>
#include <QPointer>

class CloudAccountStatus;
class SettingsStore;

// Whether the ledger is mirrored to the cloud and, if not, why: the data-sync switch
// ("icloud.dataSyncEnabled", read by the container factory at start-up), the cloud
// account's state and the container's own outcome, combined into one SyncStatus. On
// Linux the account layer answers "no account", so the status settles on noAccount.
// No view asks it yet. Created with both collaborators, which must outlive it; GUI thread.
class iCloudSyncService : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *dataSyncKey = "icloud.dataSyncEnabled";

    // Reads the switch, follows account changes and starts the first account check.
    iCloudSyncService(SettingsStore &settings, CloudAccountStatus &account, QObject *parent = nullptr);

    SyncStatus status() const { return m_status; }
    bool isICloudAvailable() const { return m_available; }
    bool isDataSyncEnabled() const { return m_dataSyncEnabled; }
    // Stores the switch (every time) and derives the status again.
    void setDataSyncEnabled(bool enabled);

    void checkAccountStatus();
    // Shows syncing while the check runs, when sync is on and the account available.
    void refresh();
    void updateStatus();

Q_SIGNALS:
    void statusChanged();
    void availabilityChanged();
    void dataSyncEnabledChanged();

private:
    void setStatus(const SyncStatus &status);
    void setAvailable(bool available);

    SettingsStore &m_settings;
    CloudAccountStatus &m_account;
    SyncStatus m_status = SyncStatus::disabled();
    bool m_available = false;
    bool m_dataSyncEnabled = false;
};
