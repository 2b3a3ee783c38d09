#pragma once

#include "analysis/AlertSettingsSnapshot.h"
#include "analysis/SpendingStreakResult.h"
#include "model/Transaction.h"

#include <QDateTime>
#include <QList>
#include <QTimeZone>

class SpendingAlertSettings;

// How long spending stayed within the budget limits: days within the day's share of the
// month's total budget, and weeks (Monday first) in which no budgeted category went over
// its monthly limit / 4.33. Pure functions of their arguments and the calendar (the system
// zone where none is given), any thread; the overload over the live settings takes one
// snapshot on the GUI thread.
class SpendingStreakService
{
public:
    static SpendingStreakResult streaks(const QList<Transaction> &transactions, const AlertSettingsSnapshot &settings,
                                        const QDateTime &referenceDate);
    static SpendingStreakResult streaks(const QList<Transaction> &transactions, const AlertSettingsSnapshot &settings,
                                        const QDateTime &referenceDate, const QTimeZone &calendar);
    static SpendingStreakResult streaks(const QList<Transaction> &transactions,
                                        const SpendingAlertSettings &alertSettings, const QDateTime &referenceDate);
};
