/*
 * Maps the segment types to their raw texts and back through one index over kRows, built on first
 * use, which rawValue and fromRawValue share.
 */
#include "planning/AllocationSegmentType.h"

#include "core/RawValueIndex.h"

namespace {

struct Row
{
    QStringView rawValue;
};

// The rows carry no enum value, so position alone ties a text to its type: keep them in the order
// of the enum.
constexpr Row kRows[] = {{u"savings"}, {u"budgeted"}, {u"unallocated"}};

const RawValueIndex<AllocationSegmentType> &rawValues()
{
    static const RawValueIndex<AllocationSegmentType> index(kRows);
    return index;
}

}  // namespace

QString rawValue(AllocationSegmentType type)
{
    return rawValues().text(type);
}

template<>
std::optional<AllocationSegmentType> fromRawValue<AllocationSegmentType>(QStringView raw)
{
    return rawValues().find(raw);
}

template<>
const QList<AllocationSegmentType> &allCases<AllocationSegmentType>()
{
    static const QList<AllocationSegmentType> cases = {AllocationSegmentType::savings, AllocationSegmentType::budgeted,
                                                       AllocationSegmentType::unallocated};
    return cases;
}

size_t qHash(AllocationSegmentType type, size_t seed) noexcept
{
    return qHash(int(type), seed);
}
