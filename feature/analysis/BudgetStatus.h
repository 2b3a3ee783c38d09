#pragma once

#include "core/Decimal.h"

// How much of a category's monthly limit is used: under budget below 0.8 of it,
// approaching from 0.8 up to the limit, exceeded above it.
class BudgetStatus
{
public:
    enum class Kind { underBudget, approaching, exceeded };

    static BudgetStatus underBudget(double percentUsed) { return BudgetStatus(Kind::underBudget, percentUsed, {}); }
    static BudgetStatus approaching(double percentUsed) { return BudgetStatus(Kind::approaching, percentUsed, {}); }
    static BudgetStatus exceeded(double percentUsed, Decimal overAmount)
    {
        return BudgetStatus(Kind::exceeded, percentUsed, overAmount);
    }
    // The status of `spending` against `limit`; percentUsed is 0 for a limit not above 0.
    static BudgetStatus of(const Decimal &limit, const Decimal &spending);

    Kind kind() const { return m_kind; }
    // A fraction: 1.0 is the whole limit.
    double percentUsed() const { return m_percentUsed; }
    // Spending minus limit; zero unless exceeded.
    const Decimal &overAmount() const { return m_overAmount; }
    bool needsAttention() const { return m_kind != Kind::underBudget; }

    bool operator==(const BudgetStatus &) const = default;

private:
    BudgetStatus(Kind kind, double percentUsed, Decimal overAmount)
        : m_kind(kind), m_percentUsed(percentUsed), m_overAmount(overAmount)
    {
    }

    Kind m_kind;
    double m_percentUsed;
    Decimal m_overAmount;
};
