#pragma once

#include "core/Decimal.h"
#include "planning/GoalAllocation.h"

#include <QDateTime>
#include <QList>

// The month's income set against the goals that claim a share of it, highest share first.
class GoalAllocationSummary
{
public:
    GoalAllocationSummary(Decimal totalMonthlyIncome, QList<GoalAllocation> allocations, QDateTime currentMonth);

    Decimal totalMonthlyIncome;
    QList<GoalAllocation> allocations;
    double totalAllocatedPercent = 0;
    Decimal totalTargetAmount;
    Decimal totalContributedThisMonth;
    Decimal totalRemainingToContribute;
    // 100 - totalAllocatedPercent when above 0, else 0.
    double unallocatedPercent = 0;
    // totalMonthlyIncome - totalTargetAmount when above 0, else 0.
    Decimal unallocatedAmount;
    // The first instant of the month summarised.
    QDateTime currentMonth;

    bool hasAllocations() const { return !allocations.isEmpty(); }
    // True for no allocations.
    bool allGoalsFunded() const;
    // The allocations not complete, in list order.
    QList<GoalAllocation> pendingAllocations() const;
    // contributed / target over all allocations, capped at 1; 0 without a target.
    double overallProgress() const;

    bool operator==(const GoalAllocationSummary &) const = default;
};
