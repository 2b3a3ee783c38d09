#pragma once

#include "analysis/CategoryAlertThreshold.h"
#include "analysis/ComparisonPeriod.h"
#include "core/Decimal.h"
#include "model/TransactionCategory.h"

#include <QHash>
#include <QList>

#include <optional>

// An immutable copy of the alert settings, resolved per category, for work on any
// thread. Shares nothing with the settings holder it came from.
struct AlertSettingsSnapshot
{
    bool alertsEnabled = true;
    int maxAlerts = 3;
    ComparisonPeriod comparisonPeriod = ComparisonPeriod::lastMonth;
    QHash<TransactionCategory, CategoryAlertThreshold> thresholds;
    // Every stored limit, zero or negative included.
    QHash<TransactionCategory, Decimal> limits;
    QHash<TransactionCategory, ComparisonPeriod> effectivePeriods;

    // The entry, else the category's default threshold, enabled, without baseline or limit.
    CategoryAlertThreshold threshold(TransactionCategory category) const;
    std::optional<Decimal> budgetLimit(TransactionCategory category) const;
    ComparisonPeriod effectivePeriod(TransactionCategory category) const;
    // The keys of `limits`, in no defined order.
    QList<TransactionCategory> budgetedCategories() const { return limits.keys(); }
};
