#pragma once

#include "analysis/StreakType.h"

#include <QString>
#include <QUuid>

// A run of days (weeks) within budget that ends with the reference day (week). A plain
// value; `id` is new per computation.
struct SpendingStreak
{
    QUuid id;
    StreakType type = StreakType::daily;
    int currentStreak = 0;
    int bestStreak = 0;  // never below currentStreak
    // The reference day (week) is within budget on the spending recorded so far.
    bool isActive = false;
    QString iconName;  // "flame.fill", "calendar.badge.checkmark"
};
