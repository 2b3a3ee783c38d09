#pragma once

#include "model/SavingsGoal.h"
#include "model/Transaction.h"
#include "planning/WhatIfScenario.h"

#include <QDateTime>
#include <QList>
#include <QTimeZone>

#include <optional>

// Up to three ready-made ideas for saving money, from one entity's transactions and goals:
// cut a discretionary category, cancel the two cheapest subscriptions, buy small daily items
// less often, and put the best saving into the goal nearest completion. Stateless and pure.
class WhatIfService
{
public:
    static constexpr int maxScenarios = 3;
    // The months before the reference month that the ideas read.
    static constexpr int dataMonths = 6;

    // The ideas, largest yearly saving first (ties keep the order they were built in); none
    // when fewer than three of the six months before the reference month hold spending.
    static QList<WhatIfScenario> scenarios(const QList<Transaction> &transactions, const QList<SavingsGoal> &goals,
                                           const QDateTime &referenceDate,
                                           const QTimeZone &calendar = QTimeZone::systemTimeZone());
    // The same, where `recent` holds every row of `transactions` dated from recentRowsStart()
    // on (in any order): every idea but the subscription audit reads only those.
    static QList<WhatIfScenario> scenarios(const QList<Transaction> &transactions, const QList<Transaction> &recent,
                                           const QList<SavingsGoal> &goals, const QDateTime &referenceDate,
                                           const QTimeZone &calendar);
    // The first instant the ideas but the audit read, and FIRECalculatorService's averages
    // too: the earliest of the six months before the reference month. Invalid when no
    // month can be formed (then nothing is read by date).
    static QDateTime recentRowsStart(const QDateTime &referenceDate, const QTimeZone &calendar);

    // How many of the six months before the reference month hold counted spending.
    static int monthsOfData(const QList<Transaction> &transactions, const QDateTime &referenceDate,
                            const QTimeZone &calendar);
    // A quarter (subscriptions: half) off the two discretionary categories with the largest
    // three-month average of at least 50; equal savings in declaration order.
    static QList<WhatIfScenario> categoryReductionScenarios(const QList<Transaction> &transactions,
                                                            const QDateTime &referenceDate, const QTimeZone &calendar);
    // Cancel the two cheapest of at least two active subscriptions costing 20 a month together.
    static std::optional<WhatIfScenario> subscriptionAuditScenario(const QList<Transaction> &transactions,
                                                                   const QDateTime &referenceDate,
                                                                   const QTimeZone &calendar = QTimeZone::systemTimeZone());
    // Buy small items (below 10) at most three times a week at the shop of the last four
    // weeks where that saves most (at least 100 a year); equal savings: the first merchant key.
    static std::optional<WhatIfScenario> latteFactorScenario(const QList<Transaction> &transactions,
                                                             const QDateTime &referenceDate, const QTimeZone &calendar);
    // The best scenario's monthly saving put into the active goal nearest completion.
    static std::optional<WhatIfScenario> goalAcceleratorScenario(const QList<WhatIfScenario> &scenarios,
                                                                 const QList<SavingsGoal> &goals);
};
