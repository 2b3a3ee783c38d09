#pragma once

#include "analysis/RecurrenceFrequency.h"
#include "core/Decimal.h"

#include <QDateTime>

// The latest price change of a subscription: from `previousAmount` to `currentAmount`
// (both magnitudes), first charged on `changedOn`. A plain value.
struct SubscriptionPriceChange
{
    Decimal previousAmount;
    Decimal currentAmount;
    QDateTime changedOn;

    Decimal delta() const { return currentAmount - previousAmount; }
    bool isIncrease() const { return delta().signum() > 0; }
    // delta / previousAmount; 0 unless the previous amount is above zero.
    double percentChange() const;
    // What the change costs (negative: saves) in a year at `frequency`.
    Decimal yearlyImpact(RecurrenceFrequency frequency) const;

    bool operator==(const SubscriptionPriceChange &) const = default;
};
