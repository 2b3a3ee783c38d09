#pragma once

#include "core/Decimal.h"
#include "planning/AllocationBreakdownItem.h"
#include "planning/AllocationSegmentType.h"

#include <QList>
#include <QUuid>

// One part of a month's income: its amount, its share of the income in percent (25 is a
// quarter) and the lines that make it up, largest first.
struct AllocationSegment
{
    QUuid id = QUuid::createUuid();
    AllocationSegmentType type = AllocationSegmentType::unallocated;
    Decimal amount;
    double percentage = 0;
    QList<AllocationBreakdownItem> breakdown;

    bool operator==(const AllocationSegment &) const = default;
};
