/*
 * Adapts the analysis code's alert settings object to the interface the settings window edits.
 * Calls are forwarded to one holder object, with two translations on the way: between the two
 * comparison enums, and from the analysis threshold entry to the interface's own struct. reload
 * swaps the holder for a new one, so nothing should keep a pointer to the old one.
 */
#include "shell/SpendingAlertSettingsBridge.h"

#include "analysis/SpendingAlertSettings.h"

SpendingAlertSettingsBridge::SpendingAlertSettingsBridge(SettingsStore &settings)
    : m_store(settings), m_settings(std::make_unique<SpendingAlertSettings>(settings, QString()))
{
}

void SpendingAlertSettingsBridge::reload()
{
    // The store reference is kept for this step: a fresh holder is built over it, and the old one
    // is destroyed only after the new one exists.
    m_settings = std::make_unique<SpendingAlertSettings>(m_store, QString());
}

// Defined here because unique_ptr needs the complete SpendingAlertSettings to delete it, and the
// header only forward-declares that type.
SpendingAlertSettingsBridge::~SpendingAlertSettingsBridge() = default;

bool SpendingAlertSettingsBridge::alertsEnabled() const
{
    return m_settings->alertsEnabled();
}

void SpendingAlertSettingsBridge::setAlertsEnabled(bool enabled)
{
    m_settings->setAlertsEnabled(enabled);
}

SpendingAlertSettingsSource::Comparison SpendingAlertSettingsBridge::comparisonPeriod() const
{
    // The enums are matched name by name instead of cast, so reordering either one can't change
    // the meaning. A new period needs a case here and in setComparisonPeriod.
    switch (m_settings->comparisonPeriod()) {
    case ComparisonPeriod::lastMonth:
        return Comparison::lastMonth;
    case ComparisonPeriod::threeMonthAverage:
        return Comparison::threeMonthAverage;
    case ComparisonPeriod::yearOverYear:
        return Comparison::yearOverYear;
    }
    // Reached only by a value outside the three cases, which then reads as last month.
    return Comparison::lastMonth;
}

void SpendingAlertSettingsBridge::setComparisonPeriod(Comparison period)
{
    // A value outside the three cases writes nothing, so the stored period stays.
    switch (period) {
    case Comparison::lastMonth:
        m_settings->setComparisonPeriod(ComparisonPeriod::lastMonth);
        return;
    case Comparison::threeMonthAverage:
        m_settings->setComparisonPeriod(ComparisonPeriod::threeMonthAverage);
        return;
    case Comparison::yearOverYear:
        m_settings->setComparisonPeriod(ComparisonPeriod::yearOverYear);
        return;
    }
}

int SpendingAlertSettingsBridge::maxAlerts() const
{
    return m_settings->maxAlerts();
}

void SpendingAlertSettingsBridge::setMaxAlerts(int count)
{
    m_settings->setMaxAlerts(count);
}

SpendingAlertSettingsSource::Threshold SpendingAlertSettingsBridge::threshold(TransactionCategory category) const
{
    const CategoryAlertThreshold entry = m_settings->threshold(category);
    // Filled by position: the percentage first, then the switch, matching the member order of
    // Threshold.
    return Threshold{entry.threshold, entry.enabled};
}

void SpendingAlertSettingsBridge::setThreshold(double percentage, TransactionCategory category)
{
    m_settings->setThreshold(percentage, category);
}

void SpendingAlertSettingsBridge::setEnabled(bool enabled, TransactionCategory category)
{
    m_settings->setEnabled(enabled, category);
}

bool SpendingAlertSettingsBridge::isCustomised(TransactionCategory category) const
{
    return m_settings->hasCustomSettings(category);
}

int SpendingAlertSettingsBridge::customisedCategoryCount() const
{
    return m_settings->customizedCategoryCount();
}

void SpendingAlertSettingsBridge::resetToDefaults()
{
    m_settings->resetToDefaults();
}
