#pragma once

#include <QHashFunctions>

// Which generator made a what-if idea, in the order the ideas are built.
enum class ScenarioType {
    categoryReduction,
    subscriptionAudit,
    latteFactor,
    goalAccelerator,
};

inline size_t qHash(ScenarioType type, size_t seed = 0) noexcept
{
    return ::qHash(int(type), seed);
}
