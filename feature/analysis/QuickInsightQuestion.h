#pragma once

#include "core/Enum.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

// The quick questions the assistant answers from the ledger alone, without a language
// model. Closed vocabulary; any thread.
enum class QuickInsightQuestion {
    topSpendingCategory,
    monthOverMonth,
    biggestExpense,
    restaurantSpending,
    subscriptionTotal,
    savingsRate,
    dailyAverage,
    forecastEndOfMonth,
};

// The raw value is the case name, which is also the question's identity.
QString rawValue(QuickInsightQuestion question);
template<> std::optional<QuickInsightQuestion> fromRawValue<QuickInsightQuestion>(QStringView raw);
template<> const QList<QuickInsightQuestion> &allCases<QuickInsightQuestion>();

// "q_top_category", ...
QString localizationKey(QuickInsightQuestion question);
// The question as the user reads it.
QString displayName(QuickInsightQuestion question);
QString iconName(QuickInsightQuestion question);

size_t qHash(QuickInsightQuestion question, size_t seed = 0) noexcept;
