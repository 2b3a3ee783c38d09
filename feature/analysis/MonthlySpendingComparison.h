#pragma once

#include "analysis/ComparisonPeriod.h"
#include "analysis/SpendingAlert.h"

#include <QDateTime>
#include <QList>

// The month's alerts against the baselines, largest changes first.
struct MonthlySpendingComparison
{
    QDateTime currentMonth;  // first instant of the compared month
    ComparisonPeriod comparisonPeriod;  // the global baseline of the settings
    QList<SpendingAlert> alerts;
    // False when none of the three baselines had any spending.
    bool hasEnoughHistory = true;
};
