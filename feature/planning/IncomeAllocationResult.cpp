/*
 * Narrows the three parts of a month's split to those that hold money, in fixed order.
 */
#include "planning/IncomeAllocationResult.h"

QList<AllocationSegment> IncomeAllocationResult::segments() const
{
    QList<AllocationSegment> out;
    for (const AllocationSegment *segment : {&savingsSegment, &budgetedSegment, &unallocatedSegment}) {
        if (segment->amount > Decimal(0))
            out.append(*segment);
    }
    return out;
}
