/*
 * Describes each rhythm by one table row, indexed by the enumerator's value, and answers lookups
 * from it. A row holds two views of the interval: an average length in days with a tolerance, and
 * an exact calendar step. The yearly figures are derived from the average length, not from the
 * calendar step.
 */
#include "analysis/RecurrenceFrequency.h"

#include "localization/L10n.h"

#include <iterator>

namespace {

struct FrequencyRow
{
    QStringView rawValue;
    QStringView key;
    // Average length on the basis of a 365.25-day year: a month is 365.25 / 12, rounded to 30.44,
    // and a quarter 365.25 / 4, rounded to 91.31.
    double nominalDays;
    int toleranceDays;
    CalendarDates::Component component;
    int value;
};

using C = CalendarDates::Component;

// Declaration order.
constexpr FrequencyRow kRows[] = {
    {u"weekly", u"frequency_weekly", 7.0, 2, C::weekOfYear, 1},
    {u"biWeekly", u"frequency_biweekly", 14.0, 3, C::weekOfYear, 2},
    {u"monthly", u"frequency_monthly", 30.44, 5, C::month, 1},
    {u"quarterly", u"frequency_quarterly", 91.31, 10, C::month, 3},
    {u"yearly", u"frequency_yearly", 365.25, 15, C::year, 1},
};

const FrequencyRow &row(RecurrenceFrequency frequency)
{
    return kRows[qsizetype(frequency)];
}

} // namespace

QString rawValue(RecurrenceFrequency frequency) { return row(frequency).rawValue.toString(); }

template<>
std::optional<RecurrenceFrequency> fromRawValue<RecurrenceFrequency>(QStringView raw)
{
    // The match is exact and case-sensitive; the position of the row found is the enumerator's
    // value.
    for (qsizetype i = 0; i < qsizetype(std::size(kRows)); ++i) {
        if (kRows[i].rawValue == raw)
            return RecurrenceFrequency(i);
    }
    return std::nullopt;
}

template<>
const QList<RecurrenceFrequency> &allCases<RecurrenceFrequency>()
{
    // Listed by hand, so a new rhythm must be added here as well as to the table.
    static const QList<RecurrenceFrequency> cases = {
        RecurrenceFrequency::weekly, RecurrenceFrequency::biWeekly, RecurrenceFrequency::monthly,
        RecurrenceFrequency::quarterly, RecurrenceFrequency::yearly,
    };
    return cases;
}

QString localizationKey(RecurrenceFrequency frequency) { return row(frequency).key.toString(); }
QString displayName(RecurrenceFrequency frequency) { return L10n::string(row(frequency).key); }
double nominalIntervalDays(RecurrenceFrequency frequency) { return row(frequency).nominalDays; }
int toleranceDays(RecurrenceFrequency frequency) { return row(frequency).toleranceDays; }
CalendarDates::Component calendarComponent(RecurrenceFrequency frequency) { return row(frequency).component; }
int calendarValue(RecurrenceFrequency frequency) { return row(frequency).value; }

size_t qHash(RecurrenceFrequency frequency, size_t seed) noexcept
{
    return qHash(row(frequency).rawValue, seed);
}

double occurrencesPerYear(RecurrenceFrequency frequency)
{
    // Not a whole number for most rhythms: weekly gives 365.25 / 7, about 52.18, and monthly about
    // 11.999.
    return 365.25 / nominalIntervalDays(frequency);
}

Decimal yearlyFactor(RecurrenceFrequency frequency)
{
    // A double that cannot be converted yields a zero factor, and with it a zero yearly amount,
    // instead of an error.
    return Decimal::fromDouble(occurrencesPerYear(frequency)).value_or(Decimal());
}
