#pragma once

#include "analysis/WeeklyAwarenessResult.h"
#include "core/Decimal.h"
#include "model/Transaction.h"

#include <QDateTime>
#include <QList>
#include <QTimeZone>

// This week's spending per category against the same category's average over the four
// weeks before (Monday weeks), averaged over the weeks that had spending. Only
// categorised spending counts. Pure functions of their arguments and the calendar (the
// system zone where none is given); any thread.
class SpendingAwarenessService
{
public:
    static constexpr double multiplierThreshold = 2.0;
    static const Decimal &minimumExcess();  // 15
    static constexpr int minimumWeeksOfHistory = 3;
    static constexpr int maxNudges = 2;
    static constexpr int previousWeeks = 4;

    static WeeklyAwarenessResult weeklyNudges(const QList<Transaction> &transactions, const QDateTime &referenceDate);
    static WeeklyAwarenessResult weeklyNudges(const QList<Transaction> &transactions, const QDateTime &referenceDate,
                                              const QTimeZone &calendar);

    // "%d-W%02d" of the ISO week-numbering year and week of the day.
    static QString weekKey(const QDate &day);
};
