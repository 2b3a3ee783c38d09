/*
 * Derives what one goal still needs this month, once at construction, and its funded fraction on
 * request.
 */
#include "planning/GoalAllocation.h"

#include <algorithm>

GoalAllocation::GoalAllocation(QUuid goalId, QString goalName, QString iconName, QString colorHex,
                               double allocationPercent, Decimal targetAmount, Decimal contributedThisMonth, QUuid id)
    : id(id)
    , goalId(goalId)
    , goalName(std::move(goalName))
    , iconName(std::move(iconName))
    , colorHex(std::move(colorHex))
    , allocationPercent(allocationPercent)
    , targetAmount(targetAmount)
    , contributedThisMonth(contributedThisMonth)
{
    // Overfunding does not go negative: a target of 500 with 620 contributed leaves 0, not -120.
    const Decimal remaining = targetAmount - contributedThisMonth;
    remainingToContribute = remaining > Decimal(0) ? remaining : Decimal(0);
}

double GoalAllocation::progress() const
{
    // Guards the division below against a zero target.
    if (!(targetAmount > Decimal(0)))
        return 0;
    return std::min(1.0, (contributedThisMonth / targetAmount).toDouble());
}
