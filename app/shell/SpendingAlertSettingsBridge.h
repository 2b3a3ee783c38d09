#pragma once

#include "shell/SpendingAlertSettingsSource.h"

#include <memory>

class SettingsStore;
class SpendingAlertSettings;

// The settings window's alert tab over the spending analysis' own settings holder with
// the empty key prefix: the default entity's plain "spendingAlert." keys. Every setter
// persists at once through the holder. GUI thread; `settings` must outlive the bridge.
class SpendingAlertSettingsBridge final : public SpendingAlertSettingsSource
{
public:
    explicit SpendingAlertSettingsBridge(SettingsStore &settings);
    ~SpendingAlertSettingsBridge() override;

    bool alertsEnabled() const override;
    void setAlertsEnabled(bool enabled) override;
    Comparison comparisonPeriod() const override;
    void setComparisonPeriod(Comparison period) override;
    int maxAlerts() const override;
    void setMaxAlerts(int count) override;
    Threshold threshold(TransactionCategory category) const override;
    void setThreshold(double percentage, TransactionCategory category) override;
    void setEnabled(bool enabled, TransactionCategory category) override;
    bool isCustomised(TransactionCategory category) const override;
    int customisedCategoryCount() const override;
    void resetToDefaults() override;
    void reload() override;

private:
    SettingsStore &m_store;
    std::unique_ptr<SpendingAlertSettings> m_settings;
};
