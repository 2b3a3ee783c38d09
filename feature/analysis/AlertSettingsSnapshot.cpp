/*
 * Looks up settings per category; the methods differ in what a missing entry gives: a default
 * threshold, no limit, or the snapshot's general comparison period.
 */
#include "analysis/AlertSettingsSnapshot.h"

#include "analysis/SpendingAlertSettings.h"

CategoryAlertThreshold AlertSettingsSnapshot::threshold(TransactionCategory category) const
{
    const auto it = thresholds.constFind(category);
    if (it != thresholds.cend())
        return it.value();
    return CategoryAlertThreshold{SpendingAlertSettings::defaultThreshold(category), true, std::nullopt, std::nullopt};
}

std::optional<Decimal> AlertSettingsSnapshot::budgetLimit(TransactionCategory category) const
{
    const auto it = limits.constFind(category);
    // Only a missing entry means no limit; a stored zero is returned as a value.
    if (it == limits.cend())
        return std::nullopt;
    return it.value();
}

ComparisonPeriod AlertSettingsSnapshot::effectivePeriod(TransactionCategory category) const
{
    return effectivePeriods.value(category, comparisonPeriod);
}
