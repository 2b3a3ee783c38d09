#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

// The numbers and dates shown to the user that are no money, in the language of the
// texts (L10n::activeLocale()), so that a Dutch or French window never shows an English
// decimal point or date. Money has its own one format (MoneyText). Any thread.
class LocaleText
{
public:
    // A count with the language's grouping: 100015 → "100,015", "100.015", "100 015".
    static QString count(qint64 value);
    static QString count(qint64 value, const QLocale &language);
    // A number that is no amount (months, a ratio): 1.25 with one fraction digit →
    // "1.2", "1,2".
    static QString decimal(double value, int fractionDigits);
    // A ratio as a percentage with the language's sign and spacing (0.04 → "4%", "4 %").
    static QString percent(double ratio, int maxFraction = 0);
    // A whole number of per cent (4 → "4%", "4 %"), and with its sign always ("+12%").
    static QString wholePercent(qint64 percent);
    static QString signedWholePercent(qint64 percent);
    // What follows the number in the language's percentages ("%", " %"), for a field
    // that shows the number itself.
    static QString percentSuffix();
    // A size in megabytes with one fraction digit and the language's unit ("12.3 MB",
    // "12,3 Mo").
    static QString megabytes(double megabytes);

    // The language's medium date with a four-digit year: "Dec 16, 2026", "16 dec 2026",
    // "16 déc. 2026". The day is taken in `calendar`.
    static QString mediumDate(const QDateTime &instant, const QTimeZone &calendar);
    static QString mediumDate(const QDate &day);
    // The same date as a QDateTimeEdit display format ("MMM d, yyyy", "d MMM yyyy").
    static QString mediumDateEditFormat();
    static QString mediumDateEditFormat(const QLocale &language);
    // The long date ("16 December 2026", "16 december 2026", "16 décembre 2026").
    static QString longDate(const QDateTime &instant, const QTimeZone &calendar);
    // A month on a chart's axis: short month and four-digit year ("Jun 2026", "jun 2026",
    // "juin 2026"), never a two-digit year that reads as a day.
    static QString axisMonth(const QDateTime &instant, const QTimeZone &calendar);
    static QString axisMonth(const QDateTime &instant, const QLocale &language, const QTimeZone &calendar);

    // A Qt date format (QDateTimeEdit) for an ICU date pattern: the year in four digits,
    // quoted literals kept. Letters Qt has no equal for are dropped.
    static QString qtDateFormat(QStringView icuPattern);

    LocaleText() = delete;
};
