#pragma once

#include "analysis/CategoryTotals.h"
#include "core/Decimal.h"
#include "model/Transaction.h"
#include "model/TransactionCategory.h"

#include <QList>

// Spending per built-in category, for the donut of the insights and the notable changes
// of the journal. Spending: below zero, no transfer, savings or goal movement, no income
// category; lines without a built-in category (uncategorised or custom) are left out.
// Equal amounts come in the categories' declaration order, so a list is the same on
// every run. Pure; any thread.
class CategorySpending
{
public:
    struct Amount
    {
        TransactionCategory category;
        Decimal amount;  // a total (positive) or a change (either sign)

        bool operator==(const Amount &) const = default;
    };

    // The magnitudes of the spending lines added up per category.
    static CategoryTotals totals(const QList<Transaction> &transactions);
    // One entry per category with spending, largest total first.
    static QList<Amount> ranked(const QList<Transaction> &transactions);
    // Spending in `current` less spending in `previous` per category, zero changes left
    // out, largest magnitude first (a rise and a fall of one size compete on size alone),
    // at most `limit` entries.
    static QList<Amount> changes(const QList<Transaction> &current, const QList<Transaction> &previous,
                                 qsizetype limit = 3);

    CategorySpending() = delete;
};
