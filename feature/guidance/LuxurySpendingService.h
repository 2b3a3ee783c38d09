#pragma once

#include "core/Decimal.h"
#include "model/Transaction.h"
#include "model/TransactionCategory.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QSet>
#include <QTimeZone>

enum class SpendingTier { essential, discretionary, luxury };

size_t qHash(SpendingTier tier, size_t seed = 0) noexcept;

struct LuxurySpendingSummary
{
    struct CategoryAmount
    {
        TransactionCategory category;
        Decimal amount;
        bool operator==(const CategoryAmount &) const = default;
    };

    Decimal essentialTotal;
    Decimal discretionaryTotal;
    Decimal luxuryTotal;
    int luxuryTransactionCount = 0;
    int discretionaryPercentage = 0;  // discretionary and luxury of the three totals, 0–100
    QList<CategoryAmount> topLuxuryCategories;  // at most three, largest first
    bool hasEnoughData = false;

    Decimal totalSpending() const { return essentialTotal + discretionaryTotal + luxuryTotal; }
    bool operator==(const LuxurySpendingSummary &) const = default;
};

// One month's categorised expenses in three tiers: essential (12 categories),
// discretionary, and luxury (an expense above 100 in one of 9 categories; 100 or less is
// discretionary). Other categories and uncategorised expenses count in no tier. Pure;
// any thread; months in the process's zone.
class LuxurySpendingService
{
public:
    static const QSet<TransactionCategory> &essentialCategories();
    static const QSet<TransactionCategory> &luxuryCategories();
    static Decimal luxuryThreshold() { return Decimal(100); }

    static LuxurySpendingSummary summary(const QList<Transaction> &transactions, const QDateTime &referenceDate);
    static LuxurySpendingSummary summary(const QList<Transaction> &transactions, const QDateTime &referenceDate,
                                         const QTimeZone &calendar);

    LuxurySpendingService() = delete;
};
