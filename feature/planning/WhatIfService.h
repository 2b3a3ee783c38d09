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
    // How many of the six months before the reference month hold counted spending.
    static int monthsOfData(const QList<Transaction> &transactions, const QDateTime &referenceDate,
                            const QTimeZone &calendar);
    // The best scenario's monthly saving put into the active goal nearest completion.
    static std::optional<WhatIfScenario> goalAcceleratorScenario(const QList<WhatIfScenario> &scenarios,
                                                                 const QList<SavingsGoal> &goals);
};
