#pragma once

// The user's choice to mirror the ledger to the cloud, kept under the settings key
// "icloud.dataSyncEnabled"; an absent key reads as false.
class CloudSyncSetting
{
public:
    static constexpr const char *key = "icloud.dataSyncEnabled";

    virtual ~CloudSyncSetting();
    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
};
