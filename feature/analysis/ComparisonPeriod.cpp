/*
 * Ties each comparison period to its stored name and its translation keys through one table.
 * Lookups from a period index the table directly, while reading a stored name searches it row by
 * row.
 */
#include "analysis/ComparisonPeriod.h"

#include "localization/L10n.h"

#include <iterator>

namespace {

struct PeriodRow
{
    QStringView rawValue;
    QStringView key;
    QStringView shortKey;
};

// The rows must stay in the order of the enum, since the enum value is the row index; a swapped
// row would change both the stored names and the labels.
constexpr PeriodRow kRows[] = {
    {u"lastMonth", u"comparison_last_month", u"comparison_last_month_short"},
    {u"threeMonthAverage", u"comparison_three_month", u"comparison_three_month_short"},
    {u"yearOverYear", u"comparison_year_over_year", u"comparison_year_over_year_short"},
};

const PeriodRow &row(ComparisonPeriod period) { return kRows[qsizetype(period)]; }

} // namespace

QString rawValue(ComparisonPeriod period) { return row(period).rawValue.toString(); }

template<>
std::optional<ComparisonPeriod> fromRawValue<ComparisonPeriod>(QStringView raw)
{
    for (qsizetype i = 0; i < qsizetype(std::size(kRows)); ++i) {
        // The match is exact and case-sensitive, so "LastMonth" gives none.
        if (kRows[i].rawValue == raw)
            return ComparisonPeriod(i);
    }
    return std::nullopt;
}

template<>
const QList<ComparisonPeriod> &allCases<ComparisonPeriod>()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid.
    static const QList<ComparisonPeriod> cases = {ComparisonPeriod::lastMonth, ComparisonPeriod::threeMonthAverage,
                                                  ComparisonPeriod::yearOverYear};
    return cases;
}

QString localizationKey(ComparisonPeriod period) { return row(period).key.toString(); }
QString displayName(ComparisonPeriod period) { return L10n::string(row(period).key); }
QString shortName(ComparisonPeriod period) { return L10n::string(row(period).shortKey); }

size_t qHash(ComparisonPeriod period, size_t seed) noexcept { return qHash(row(period).rawValue, seed); }
