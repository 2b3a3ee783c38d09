/*
 * Writes numbers and dates in the language of the texts by handing L10n::activeLocale() to
 * IcuFormat. Overloads with a QLocale serve callers that already hold the language, as
 * L10n::format() does. The one real conversion made here is qtDateFormat(), which rewrites an ICU
 * date pattern so that a Qt date field can use it.
 */
#include "localization/LocaleText.h"

#include "core/CalendarDates.h"
#include "core/Decimal.h"
#include "localization/IcuFormat.h"
#include "localization/L10n.h"

namespace {

// The medium date's skeleton: day, short month, year (the year as the locale writes it,
// which for these languages is all its digits).
constexpr QStringView mediumSkeleton = u"yMMMd";

} // namespace

QString LocaleText::count(qint64 value)
{
    return count(value, L10n::activeLocale());
}

QString LocaleText::count(qint64 value, const QLocale &language)
{
    const QString text = IcuFormat::number(Decimal(value), 0, 0, language);
    // If the formatter returns nothing, the count still appears, as plain digits without grouping.
    return text.isEmpty() ? QString::number(value) : text;
}

QString LocaleText::decimal(double value, int fractionDigits)
{
    return IcuFormat::decimal(value, fractionDigits, fractionDigits, L10n::activeLocale());
}

QString LocaleText::percent(double ratio, int maxFraction)
{
    return IcuFormat::percent(ratio, L10n::activeLocale(), maxFraction);
}

QString LocaleText::wholePercent(qint64 percent)
{
    // The formatter takes a ratio, so 4 becomes 0.04. The division must be in double; whole
    // numbers would give 0.
    return IcuFormat::percent(double(percent) / 100.0, L10n::activeLocale());
}

QString LocaleText::signedWholePercent(qint64 percent)
{
    return IcuFormat::signedPercent(double(percent) / 100.0, L10n::activeLocale());
}

QString LocaleText::percentSuffix()
{
    // Formats zero and cuts off the digit, which leaves the sign with the language's own spacing:
    // "0 %" gives " %". If the result does not start with an ASCII 0, as when the sign comes
    // first, a plain "%" is used.
    const QString zero = IcuFormat::percent(0.0, L10n::activeLocale());
    return zero.startsWith(u'0') ? zero.mid(1) : QStringLiteral("%");
}

QString LocaleText::megabytes(double megabytes)
{
    return IcuFormat::megabytes(megabytes, L10n::activeLocale());
}

QString LocaleText::mediumDate(const QDateTime &instant, const QTimeZone &calendar)
{
    return IcuFormat::date(instant, mediumSkeleton, L10n::activeLocale(), calendar);
}

QString LocaleText::mediumDate(const QDate &day)
{
    // Noon in UTC, written in UTC: the day itself whatever the process's zone.
    return IcuFormat::date(QDateTime(day, QTime(12, 0), QTimeZone::utc()), mediumSkeleton, L10n::activeLocale(),
                           QTimeZone::utc());
}

QString LocaleText::mediumDateEditFormat()
{
    return mediumDateEditFormat(L10n::activeLocale());
}

QString LocaleText::mediumDateEditFormat(const QLocale &language)
{
    // For example "d MMM y" becomes "d MMM yyyy". The fallback covers an empty pattern as well as
    // one of which nothing is left after conversion.
    const QString format = qtDateFormat(IcuFormat::datePattern(mediumSkeleton, language));
    return format.isEmpty() ? QStringLiteral("d MMM yyyy") : format;
}

QString LocaleText::longDate(const QDateTime &instant, const QTimeZone &calendar)
{
    return IcuFormat::date(instant, u"yMMMMd", L10n::activeLocale(), calendar);
}

QString LocaleText::axisMonth(const QDateTime &instant, const QTimeZone &calendar)
{
    return axisMonth(instant, L10n::activeLocale(), calendar);
}

QString LocaleText::axisMonth(const QDateTime &instant, const QLocale &language, const QTimeZone &calendar)
{
    return IcuFormat::date(instant, u"yMMM", language, calendar);
}

QString LocaleText::qtDateFormat(QStringView icuPattern)
{
    QString out;
    qsizetype i = 0;
    while (i < icuPattern.size()) {
        const QChar c = icuPattern[i];
        if (c == u'\'') {
            // A quoted literal, or '' for a quote; Qt reads both the same way.
            qsizetype end = i + 1;
            if (end < icuPattern.size() && icuPattern[end] == u'\'') {
                out += QStringLiteral("''");
                i = end + 1;
                continue;
            }
            // Without a closing quote the literal runs to the end of the pattern, and std::min
            // keeps the copied length inside it. A doubled quote within a literal is read as two
            // literals side by side, which come out unchanged.
            while (end < icuPattern.size() && icuPattern[end] != u'\'')
                ++end;
            out += icuPattern.mid(i, std::min(end + 1, icuPattern.size()) - i);
            i = end + 1;
            continue;
        }
        if (!c.isLetter()) {
            out += c;
            ++i;
            continue;
        }
        // A run of one letter is a single field, and its length selects the form.
        qsizetype run = i;
        while (run < icuPattern.size() && icuPattern[run] == c)
            ++run;
        const qsizetype width = run - i;
        switch (c.unicode()) {
        case u'y':
        case u'Y':
        case u'u':
            // ICU's single "y" is the full year, but Qt has just "yy" and "yyyy", so any width
            // becomes four.
            out += QStringLiteral("yyyy");
            break;
        case u'M':
        case u'L':
            // Qt's longest month is "MMMM"; ICU's narrow "MMMMM" is cut to it.
            out += QString(std::min<qsizetype>(width, 4), u'M');
            break;
        case u'd':
            // Capped at two because Qt reads "ddd" as the name of a weekday.
            out += QString(std::min<qsizetype>(width, 2), u'd');
            break;
        case u'E':
        case u'c':
        case u'e':
            out += width >= 4 ? QStringLiteral("dddd") : QStringLiteral("ddd");
            break;
        default:
            break;  // era, week, quarter…: a date field shows none of them
        }
        i = run;
    }
    // A dropped field can leave its space at an end: "y G" becomes "yyyy " before trimming.
    // Separators left in the middle stay.
    return out.trimmed();
}
