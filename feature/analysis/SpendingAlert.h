#pragma once

#include "analysis/ComparisonPeriod.h"
#include "analysis/SpendingDirection.h"
#include "core/Decimal.h"
#include "model/TransactionCategory.h"

#include <QUuid>

// One category whose month spending differs markedly from its baseline.
struct SpendingAlert
{
    QUuid id;
    TransactionCategory category;
    Decimal currentAmount;     // positive or zero
    Decimal comparisonAmount;  // positive or zero
    Decimal absoluteChange;    // |current - comparison|
    // |current - comparison| / comparison; 1.0 against a zero baseline when current > 0.
    double percentageChange;
    SpendingDirection direction;  // decrease only when current < comparison
    ComparisonPeriod comparisonPeriod;

    SpendingAlert(QUuid id, TransactionCategory category, Decimal currentAmount, Decimal comparisonAmount,
                  ComparisonPeriod comparisonPeriod);

    double absoluteChangeValue() const { return absoluteChange.toDouble(); }
    // The change is at least `threshold` euros.
    bool meetsThreshold(double threshold) const { return absoluteChangeValue() >= threshold; }
};
