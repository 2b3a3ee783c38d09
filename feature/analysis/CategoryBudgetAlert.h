#pragma once

#include "analysis/BudgetStatus.h"
#include "core/Decimal.h"
#include "model/TransactionCategory.h"

#include <QUuid>

// One category's budget state for a month.
struct CategoryBudgetAlert
{
    QUuid id;
    TransactionCategory category;
    Decimal budgetLimit;
    Decimal currentSpending;  // positive
    BudgetStatus status;

    // `status` follows from the limit and the spending.
    CategoryBudgetAlert(QUuid id, TransactionCategory category, Decimal budgetLimit, Decimal currentSpending)
        : id(id)
        , category(category)
        , budgetLimit(budgetLimit)
        , currentSpending(currentSpending)
        , status(BudgetStatus::of(budgetLimit, currentSpending))
    {
    }
};
