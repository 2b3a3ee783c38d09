#pragma once

#include "analysis/WeeklySpendingNudge.h"

#include <QList>
#include <QString>

// At most two nudges, the largest excess first, and the week's key ("2026-W07").
struct WeeklyAwarenessResult
{
    QList<WeeklySpendingNudge> nudges;
    bool hasEnoughHistory = false;
    QString weekKey;
};
