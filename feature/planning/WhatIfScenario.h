#pragma once

#include "core/Decimal.h"
#include "model/TransactionCategory.h"
#include "planning/ScenarioType.h"

#include <QString>
#include <QUuid>

#include <optional>

// One ready-made idea for saving money, with its monthly and yearly effect. Every idea
// generated gets a fresh id.
struct WhatIfScenario
{
    QUuid id;
    ScenarioType type = ScenarioType::categoryReduction;
    std::optional<TransactionCategory> category;
    // Spent (or, for a goal, saved) per month today, and after following the idea.
    Decimal currentMonthlyAmount;
    Decimal suggestedMonthlyAmount;
    Decimal monthlySavings;
    Decimal yearlySavings;
    QString iconName;  // a symbol name
    std::optional<QString> merchantName;
    std::optional<QString> goalName;
    std::optional<int> monthsAccelerated;

    bool operator==(const WhatIfScenario &) const = default;
};
