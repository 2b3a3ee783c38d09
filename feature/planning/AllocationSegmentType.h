#pragma once

#include "core/Enum.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

// Which part of a month's income an allocation segment stands for.
enum class AllocationSegmentType {
    savings,
    budgeted,
    unallocated,
};

QString rawValue(AllocationSegmentType type);
template<> std::optional<AllocationSegmentType> fromRawValue<AllocationSegmentType>(QStringView raw);
template<> const QList<AllocationSegmentType> &allCases<AllocationSegmentType>();
size_t qHash(AllocationSegmentType type, size_t seed = 0) noexcept;
