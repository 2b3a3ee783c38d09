#pragma once

#include "analysis/JournalHighlight.h"
#include "core/Decimal.h"
#include "model/TransactionCategory.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <optional>

// One month of the progress journal, as the journal engine built it. A plain value;
// any thread.
struct MonthlyJournalEntry
{
    struct CategoryAmount
    {
        TransactionCategory category;
        Decimal amount;

        bool operator==(const CategoryAmount &) const = default;
    };

    QUuid id;
    QDateTime month;  // an instant inside the month
    Decimal totalIncome;
    Decimal totalExpenses;  // only its magnitude counts, whatever its sign
    std::optional<int> savingsRate;  // whole percent
    int categoriesUnderBudget = 0;
    int categoriesOverBudget = 0;
    int totalBudgetedCategories = 0;
    QList<JournalHighlight> highlights;
    QList<CategoryAmount> topSpendingCategories;

    // Income less the magnitude of the expenses.
    Decimal net() const { return totalIncome - totalExpenses.abs(); }

    // The full month name and four-digit year ("januari 2025"), cut in the zone. Without
    // arguments: the language of the texts and the system zone.
    QString monthTitle(const QLocale &locale, const QTimeZone &zone) const;
    QString monthTitle() const;

    bool operator==(const MonthlyJournalEntry &) const = default;
};
