#pragma once

#include "core/Enum.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

// The baseline the current month's spending is compared with.
enum class ComparisonPeriod { lastMonth, threeMonthAverage, yearOverYear };

QString rawValue(ComparisonPeriod period);
template<> std::optional<ComparisonPeriod> fromRawValue<ComparisonPeriod>(QStringView raw);
template<> const QList<ComparisonPeriod> &allCases<ComparisonPeriod>();

// "comparison_last_month", "comparison_three_month", "comparison_year_over_year".
QString localizationKey(ComparisonPeriod period);
QString displayName(ComparisonPeriod period);
// The same keys with "_short".
QString shortName(ComparisonPeriod period);

size_t qHash(ComparisonPeriod period, size_t seed = 0) noexcept;
