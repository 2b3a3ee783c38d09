#pragma once

#include "analysis/CategoryForecast.h"
#include "analysis/ExpectedCharge.h"
#include "analysis/ExpectedIncome.h"
#include "analysis/ForecastConfidence.h"
#include "core/Decimal.h"

#include <QList>

// How much will have been spent by the end of a month: spent so far, the recurring
// charges still to come and the variable spending still expected. Spending amounts are
// positive.
struct SpendingForecast
{
    Decimal projectedTotal;
    Decimal actualSpentSoFar;
    Decimal expectedRemainingRecurring;
    QList<ExpectedCharge> expectedCharges;
    QList<ExpectedIncome> expectedIncome;
    Decimal expectedRemainingIncome;
    QList<ExpectedCharge> possiblyMissedCharges;
    Decimal expectedRemainingVariable;
    // The largest four; each is its spending so far, its recurring charges still due and
    // its share of the variable pace, so with the categories left out they add up to
    // projectedTotal.
    QList<CategoryForecast> categoryForecasts;
    Decimal unlistedCategoriesProjected;  // the categories beyond those four
    ForecastConfidence confidence = ForecastConfidence::low;
    double confidenceScore = 0;
    int daysElapsed = 0;
    int daysInMonth = 0;
    bool hasEnoughData = false;

    // daysElapsed / daysInMonth, 0 for no days; not capped.
    double monthProgress() const;
    // actualSpentSoFar / projectedTotal capped at 1; 0 unless the total is above 0.
    double spendingProgress() const;
};
