#pragma once

#include "core/Decimal.h"

#include <QString>
#include <QUuid>

// One line of an allocation segment: a goal or a category and its amount. Every item
// built gets a fresh id.
struct AllocationBreakdownItem
{
    QUuid id = QUuid::createUuid();
    QString name;
    Decimal amount;

    bool operator==(const AllocationBreakdownItem &) const = default;
};
