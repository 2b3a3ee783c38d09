/*
 * Classifies spending against a limit, testing for an overrun first so that any spending above a
 * limit of zero is exceeded although its fraction is 0.
 */
#include "analysis/BudgetStatus.h"

BudgetStatus BudgetStatus::of(const Decimal &limit, const Decimal &spending)
{
    const double percentUsed = limit.signum() > 0 ? spending.toDouble() / limit.toDouble() : 0.0;
    if (limit < spending)
        return exceeded(percentUsed, spending - limit);
    if (percentUsed >= 0.8)
        return approaching(percentUsed);
    return underBudget(percentUsed);
}
