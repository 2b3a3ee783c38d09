#include "planning/WhatIfService.h"

#include "core/CheckedMath.h"
#include "planning/MonthWindow.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

constexpr int dataMonths = 6;
constexpr int minimumDataMonths = 3;

// Months of a remaining amount at a monthly pace, rounded up; none when it does not fit.
std::optional<qint64> monthsAt(const Decimal &remaining, const Decimal &pace)
{
    return checkedCeilToInt((remaining / pace).toDouble());
}

}  // namespace

int WhatIfService::monthsOfData(const QList<Transaction> &transactions, const QDateTime &referenceDate,
                                const QTimeZone &calendar)
{
    std::array<std::optional<MonthWindow>, dataMonths> months;
    for (int k = 1; k <= dataMonths; ++k)
        months[k - 1] = MonthWindow::monthsBefore(referenceDate, k, calendar);
    std::array<bool, dataMonths> seen{};
    int count = 0;
    for (const Transaction &t : transactions) {
        if (!t.countsAsSpending())
            continue;
        for (int i = 0; i < dataMonths; ++i) {
            if (!seen[i] && months[i] && months[i]->contains(t.date())) {
                seen[i] = true;
                if (++count == dataMonths)
                    return count;
                break;
            }
        }
    }
    return count;
}

std::optional<WhatIfScenario> WhatIfService::goalAcceleratorScenario(const QList<WhatIfScenario> &scenarios,
                                                                     const QList<SavingsGoal> &goals)
{
    if (scenarios.isEmpty() || goals.isEmpty())
        return std::nullopt;
    // The earlier of equal savings wins: only a strictly larger one replaces it.
    const WhatIfScenario *best = &scenarios.first();
    for (const WhatIfScenario &s : scenarios) {
        if (s.monthlySavings > best->monthlySavings)
            best = &s;
    }

    const SavingsGoal *goal = nullptr;
    double bestProgress = 0;
    for (const SavingsGoal &g : goals) {
        if (g.isCompleted || g.isArchived)
            continue;
        const double progress = g.targetAmount > Decimal(0) ? (g.currentAmount / g.targetAmount).toDouble() : 0.0;
        if (!goal || progress > bestProgress) {
            goal = &g;
            bestProgress = progress;
        }
    }
    if (!goal)
        return std::nullopt;

    const Decimal difference = goal->targetAmount - goal->currentAmount;
    const Decimal remaining = difference > Decimal(0) ? difference : Decimal(0);
    const Decimal saving = best->monthlySavings;
    if (!(remaining > Decimal(0)) || !(saving > Decimal(0)) || !(goal->currentAmount > Decimal(0)))
        return std::nullopt;
    // The goal is assumed to be fed at a third of what it holds per month.
    const Decimal pace = goal->currentAmount / Decimal(3);
    if (!(pace > Decimal(0)))
        return std::nullopt;
    const std::optional<qint64> monthsNow = monthsAt(remaining, pace);
    const std::optional<qint64> monthsWith = monthsAt(remaining, pace + saving);
    if (!monthsNow || !monthsWith)
        return std::nullopt;
    const qint64 sooner = *monthsNow - *monthsWith;
    if (sooner <= 0 || sooner > std::numeric_limits<int>::max())
        return std::nullopt;

    WhatIfScenario s;
    s.id = QUuid::createUuid();
    s.type = ScenarioType::goalAccelerator;
    s.currentMonthlyAmount = pace;
    s.suggestedMonthlyAmount = pace + saving;
    s.monthlySavings = saving;
    s.yearlySavings = saving * Decimal(12);
    s.iconName = QStringLiteral("target");
    s.goalName = goal->name;
    s.monthsAccelerated = int(sooner);
    return s;
}
