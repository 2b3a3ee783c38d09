#pragma once

#include "analysis/SpendingStreak.h"

#include <QList>

// The daily streak, then the weekly one, each only where it can be computed.
struct SpendingStreakResult
{
    QList<SpendingStreak> streaks;
    // A week of history or more before the reference date.
    bool hasEnoughData = false;

    int bestDailyStreak() const { return best(StreakType::daily); }
    int bestWeeklyStreak() const { return best(StreakType::weekly); }

private:
    int best(StreakType type) const
    {
        int result = 0;
        for (const SpendingStreak &streak : streaks) {
            if (streak.type == type && streak.bestStreak > result)
                result = streak.bestStreak;
        }
        return result;
    }
};
