#pragma once

#include "core/Decimal.h"
#include "planning/AllocationSegment.h"

#include <QList>

// Where one month's income went: into savings goals, into the budget limits, and what is
// left; over-committed when savings and limits together exceed the income.
struct IncomeAllocationResult
{
    Decimal totalIncome;
    AllocationSegment savingsSegment;
    AllocationSegment budgetedSegment;
    AllocationSegment unallocatedSegment;  // never has a breakdown
    bool hasEnoughData = false;
    bool wasOverCommitted = false;
    Decimal overCommittedAmount;

    // Savings, budgeted, unallocated, keeping those above 0.
    QList<AllocationSegment> segments() const;

    bool operator==(const IncomeAllocationResult &) const = default;
};
