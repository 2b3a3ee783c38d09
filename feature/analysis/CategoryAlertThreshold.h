#pragma once

#include "analysis/ComparisonPeriod.h"
#include "core/Decimal.h"

#include <QJsonObject>

#include <optional>

// The alert and budget settings of one category.
struct CategoryAlertThreshold
{
    double threshold = 0;  // euros of change against the baseline that raise an alert
    bool enabled = true;
    std::optional<ComparisonPeriod> comparisonPeriod;  // none: the global baseline
    std::optional<Decimal> budgetLimit;                // monthly; none: no budget

    // A limit above zero.
    bool hasBudget() const { return budgetLimit && budgetLimit->signum() > 0; }

    // {"threshold": n, "enabled": b} with "comparisonPeriod" and "budgetLimit" only when set.
    QJsonObject toJson() const;
    // None without a numeric "threshold" or a Boolean "enabled", or with a baseline that is
    // none of the raw values. A missing or null baseline or limit is absent; other
    // members are ignored.
    static std::optional<CategoryAlertThreshold> fromJson(const QJsonValue &value);

    bool operator==(const CategoryAlertThreshold &) const = default;
};
