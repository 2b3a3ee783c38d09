/*
 * Adds up the goals' allocations once, at construction, and derives what remains of the income;
 * later edits to the list do not refresh the totals.
 */
#include "planning/GoalAllocationSummary.h"

#include <algorithm>

GoalAllocationSummary::GoalAllocationSummary(Decimal totalMonthlyIncome, QList<GoalAllocation> allocations,
                                             QDateTime currentMonth)
    : totalMonthlyIncome(totalMonthlyIncome), allocations(std::move(allocations)), currentMonth(std::move(currentMonth))
{
    // The parameter of the same name has been moved from, so this-> is needed to reach the filled
    // member.
    for (const GoalAllocation &a : this->allocations) {
        totalAllocatedPercent += a.allocationPercent;
        totalTargetAmount += a.targetAmount;
        totalContributedThisMonth += a.contributedThisMonth;
        totalRemainingToContribute += a.remainingToContribute;
    }
    // Shares may exceed 100 together: 70 and 50 leave -20, reported as 0.
    const double leftPercent = 100 - totalAllocatedPercent;
    unallocatedPercent = leftPercent > 0 ? leftPercent : 0;
    const Decimal left = totalMonthlyIncome - totalTargetAmount;
    unallocatedAmount = left > Decimal(0) ? left : Decimal(0);
}

bool GoalAllocationSummary::allGoalsFunded() const
{
    return std::all_of(allocations.begin(), allocations.end(), [](const GoalAllocation &a) { return a.isComplete(); });
}

QList<GoalAllocation> GoalAllocationSummary::pendingAllocations() const
{
    QList<GoalAllocation> out;
    for (const GoalAllocation &a : allocations) {
        if (!a.isComplete())
            out.append(a);
    }
    return out;
}

double GoalAllocationSummary::overallProgress() const
{
    if (!(totalTargetAmount > Decimal(0)))
        return 0;
    // Surplus in one goal offsets another: 200 of 100 and 100 of 300 give 300 / 400 = 0.75.
    return std::min(1.0, (totalContributedThisMonth / totalTargetAmount).toDouble());
}
