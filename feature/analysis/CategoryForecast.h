#pragma once

#include "core/Decimal.h"
#include "model/TransactionCategory.h"

#include <QString>

// The month forecast of one category: spent so far, its recurring charges still due and
// its part of the variable spending still to come.
struct CategoryForecast
{
    TransactionCategory category;
    Decimal projectedAmount;
    Decimal actualSoFar;
    Decimal historicalMonthlyAverage;

    // The category's raw value: one forecast per category.
    QString id() const { return rawValue(category); }
};
