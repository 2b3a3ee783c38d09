#pragma once

#include "core/Decimal.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <QTimeZone>

// Dates, percentages and amounts written by ICU, which follows the platform's own
// formatting rules (QLocale does not: it writes a negative nl_BE amount in brackets).
// Formatters are cached per thread, so every member may be called from any thread.
class IcuFormat
{
public:
    // The instant in `timeZone`, written with the locale's best pattern for an ICU
    // skeleton ("MMMMy": wide month and year; "dMMMy": day, short month, year).
    // An invalid date gives the empty text.
    static QString date(const QDateTime &instant, QStringView skeleton, const QLocale &locale,
                        const QTimeZone &timeZone = QTimeZone::systemTimeZone());
    // The best ICU pattern for the skeleton in the locale ("d MMM y" for "yMMMd" in nl).
    static QString datePattern(QStringView skeleton, const QLocale &locale);
    // The ratio as a percentage with the locale's percent sign and spacing (0.256 → "26%",
    // "26 %" in French), with at most `maxFraction` fraction digits, rounded half-even.
    static QString percent(double ratio, const QLocale &locale, int maxFraction = 0);
    // The same as a whole percentage with its sign always: "+12%", "-20%", "+0%".
    static QString signedPercent(double ratio, const QLocale &locale);
    // Megabytes with one fraction digit and the locale's short unit ("12.3 MB", "12,3 Mo").
    static QString megabytes(double megabytes, const QLocale &locale);
    // A number that is no amount (months, a ratio, a count) with the locale's decimal
    // sign and grouping, between `minFraction` and `maxFraction` fraction digits, rounded
    // half-even; a value that is not finite gives the empty text.
    static QString decimal(double value, int minFraction, int maxFraction, const QLocale &locale);
    // The amount in a currency with two fraction digits, rounded half-even, from the
    // decimal's own text (never through floating point). Empty when ICU refuses.
    static QString currency(const Decimal &amount, QStringView currencyCode, const QLocale &locale);
    // The amount as a plain number with the locale's separators and grouping, between
    // `minFraction` and `maxFraction` fraction digits, rounded half-even, from the
    // decimal's own text: the form in which an amount is offered for editing.
    static QString number(const Decimal &amount, int minFraction, int maxFraction, const QLocale &locale);

    // The ICU locale name of a QLocale: its BCP 47 tag ("nl-BE", "fr").
    static QByteArray localeName(const QLocale &locale);

    IcuFormat() = delete;
};
