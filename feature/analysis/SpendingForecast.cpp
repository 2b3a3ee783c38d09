/*
 * Two ratios over the forecast's stored numbers, each returning 0 when its divisor is zero or
 * negative instead of dividing.
 */
#include "analysis/SpendingForecast.h"

#include <algorithm>

double SpendingForecast::monthProgress() const
{
    if (daysInMonth <= 0)
        return 0.0;
    return double(daysElapsed) / double(daysInMonth);
}

double SpendingForecast::spendingProgress() const
{
    if (projectedTotal.signum() <= 0)
        return 0.0;
    return std::min((actualSpentSoFar / projectedTotal).toDouble(), 1.0);
}
