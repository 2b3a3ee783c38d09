/*
 * Maps a numeric score to one of three confidence levels and gives each level its stored name and
 * translation key. The level's enum value is its row in the table, and the reverse lookup turns a
 * matching row number back into a level.
 */
#include "analysis/ForecastConfidence.h"

#include "localization/L10n.h"

#include <cmath>
#include <iterator>

namespace {

struct ConfidenceRow
{
    QStringView rawValue;
    QStringView key;
};

// Adding or moving a level means changing the enum, this table and the list in allCases together.
constexpr ConfidenceRow kRows[] = {
    {u"low", u"forecast_confidence_low"},
    {u"medium", u"forecast_confidence_medium"},
    {u"high", u"forecast_confidence_high"},
};

const ConfidenceRow &row(ForecastConfidence confidence) { return kRows[qsizetype(confidence)]; }

} // namespace

QString rawValue(ForecastConfidence confidence) { return row(confidence).rawValue.toString(); }

template<>
std::optional<ForecastConfidence> fromRawValue<ForecastConfidence>(QStringView raw)
{
    for (qsizetype i = 0; i < qsizetype(std::size(kRows)); ++i) {
        if (kRows[i].rawValue == raw)
            return ForecastConfidence(i);
    }
    // Unknown text gives none rather than a default level, leaving the choice to the caller.
    return std::nullopt;
}

template<>
const QList<ForecastConfidence> &allCases<ForecastConfidence>()
{
    static const QList<ForecastConfidence> cases = {ForecastConfidence::low, ForecastConfidence::medium,
                                                    ForecastConfidence::high};
    return cases;
}

QString localizationKey(ForecastConfidence confidence) { return row(confidence).key.toString(); }
QString displayName(ForecastConfidence confidence) { return L10n::string(row(confidence).key); }

ForecastConfidence forecastConfidence(double score)
{
    // The test for NaN is needed because every comparison with NaN is false, so it would fall
    // through to high. The bounds belong to the upper level: exactly 0.4 is medium and exactly 0.7
    // is high.
    if (std::isnan(score) || score < 0.4)
        return ForecastConfidence::low;
    if (score < 0.7)
        return ForecastConfidence::medium;
    return ForecastConfidence::high;
}

size_t qHash(ForecastConfidence confidence, size_t seed) noexcept { return qHash(row(confidence).rawValue, seed); }
