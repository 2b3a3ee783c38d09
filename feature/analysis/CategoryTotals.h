#pragma once

#include "core/Decimal.h"
#include "model/TransactionCategory.h"

#include <array>
#include <cstddef>

// Amounts per built-in category, indexed by declaration order: a fixed array where the
// analysis adds up thousands of lines and a hash per line would cost more than the sum.
inline constexpr std::size_t kCategoryCount = 0
#define TILLWISE_CATEGORY(c, ...) +1
#include "model/TransactionCategory.inc"
#undef TILLWISE_CATEGORY
    ;

using CategoryTotals = std::array<Decimal, kCategoryCount>;

inline std::size_t categoryIndex(TransactionCategory category)
{
    return std::size_t(category);
}
