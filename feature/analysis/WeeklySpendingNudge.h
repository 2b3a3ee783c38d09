#pragma once

#include "core/Decimal.h"
#include "model/TransactionCategory.h"

#include <QDateTime>
#include <QUuid>

// A category that ran clearly above its usual weekly level this week. A plain value; `id`
// is new per computation.
struct WeeklySpendingNudge
{
    QUuid id;
    TransactionCategory category;
    Decimal currentWeekSpending;  // from the week's start up to the reference instant
    Decimal weeklyAverage;        // over the previous weeks that had spending
    double multiplier = 0;        // current / average
    QDateTime weekStart;
};
