#pragma once

#include "core/CalendarDates.h"
#include "core/Decimal.h"
#include "core/Enum.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

// The rhythm of a recurring series, and the one source of its interval and tolerance
// numbers for every user of a series.
enum class RecurrenceFrequency { weekly, biWeekly, monthly, quarterly, yearly };

QString rawValue(RecurrenceFrequency frequency);
template<> std::optional<RecurrenceFrequency> fromRawValue<RecurrenceFrequency>(QStringView raw);
template<> const QList<RecurrenceFrequency> &allCases<RecurrenceFrequency>();

// "frequency_weekly", "frequency_biweekly", ...
QString localizationKey(RecurrenceFrequency frequency);
QString displayName(RecurrenceFrequency frequency);
// 7, 14, 30.44, 91.31, 365.25.
double nominalIntervalDays(RecurrenceFrequency frequency);
// 365.25 / nominalIntervalDays, in double.
double occurrencesPerYear(RecurrenceFrequency frequency);
// occurrencesPerYear as a Decimal (the double's shortest text), the factor that turns one
// instalment into a yearly amount without taking the money through floating point.
Decimal yearlyFactor(RecurrenceFrequency frequency);
// 2, 3, 5, 10, 15.
int toleranceDays(RecurrenceFrequency frequency);
// The calendar step from one instalment to the next: `calendarValue` units of
// `calendarComponent` (1 week, 2 weeks, 1 month, 3 months, 1 year).
CalendarDates::Component calendarComponent(RecurrenceFrequency frequency);
int calendarValue(RecurrenceFrequency frequency);

size_t qHash(RecurrenceFrequency frequency, size_t seed = 0) noexcept;
