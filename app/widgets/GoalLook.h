#pragma once

#include "core/Color.h"
#include "model/SavingsGoal.h"
#include "widgets/AppTheme.h"

#include <QColor>

#include <algorithm>

// How a savings goal is drawn wherever it appears (card, detail sheet). Any thread.
namespace GoalLook {

// The goal's colour, or the accent when its text is no six-digit colour.
inline QColor colour(const SavingsGoal &goal)
{
    return colorFromHex(goal.colorHex).value_or(AppTheme::gradientStart());
}

// Saved over target clamped to 0…1; 0 without a positive target.
inline double progress(const SavingsGoal &goal)
{
    if (goal.targetAmount.signum() <= 0)
        return 0;
    return std::clamp((goal.currentAmount / goal.targetAmount).toDouble(), 0.0, 1.0);
}

} // namespace GoalLook
