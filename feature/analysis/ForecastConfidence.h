#pragma once

#include "core/Enum.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

// How far a month forecast can be trusted.
enum class ForecastConfidence { low, medium, high };

QString rawValue(ForecastConfidence confidence);
template<> std::optional<ForecastConfidence> fromRawValue<ForecastConfidence>(QStringView raw);
template<> const QList<ForecastConfidence> &allCases<ForecastConfidence>();

// "forecast_confidence_low", ...
QString localizationKey(ForecastConfidence confidence);
QString displayName(ForecastConfidence confidence);
// Below 0.4 low, below 0.7 medium, else high. A score that is no number is low: an
// undefined forecast must never read as reliable.
ForecastConfidence forecastConfidence(double score);

size_t qHash(ForecastConfidence confidence, size_t seed = 0) noexcept;
