/*
 * Turns a period, either a whole month or a range that may be open at one end, into localized text
 * for display or speech. The public methods choose the wording by which of `start` and `end` are
 * set and use the month when neither is. They get their dates from `format` and `formatInterval`,
 * which take ICU formatters from a per-thread cache and fall back to simpler text when one could
 * not be built.
 */
#include "analysis/SelectionPeriod.h"

#include "core/CalendarDates.h"
#include "localization/L10n.h"

#include <QHash>

#include <unicode/dtitvfmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

namespace {

// The order must match `skeletons` in `formatters`, as the values index both arrays; `count` only
// gives their size.
enum class Style { shortDate, spokenDate, monthTitle, count };

// ICU formatters are not safe to share between threads, and slow to build: one set per
// locale and zone per thread.
struct Formatters
{
    std::unique_ptr<icu::SimpleDateFormat> dates[int(Style::count)];
    std::unique_ptr<icu::DateIntervalFormat> interval;
};

// Passes the length explicitly because an ICU buffer need not end in a null character.
QString toQString(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

icu::UnicodeString toIcu(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

// The cache holds shared pointers, so a returned reference survives later insertions and
// rehashing. It belongs to the calling thread and must not be handed to another.
Formatters &formatters(const QLocale &locale, const QTimeZone &zone)
{
    thread_local QHash<QString, std::shared_ptr<Formatters>> cache;
    const QString zoneId = QString::fromUtf8(zone.id());
    const QString key = locale.name() + u'|' + zoneId;
    if (const auto found = cache.constFind(key); found != cache.cend())
        return **found;

    auto made = std::make_shared<Formatters>();
    const icu::Locale icuLocale(locale.name().toUtf8().constData());
    const icu::UnicodeString icuZone = toIcu(zoneId.isEmpty() ? QStringLiteral("UTC") : zoneId);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    // A skeleton only names the wanted fields; the generator arranges them for the locale, so
    // "dMMMy" puts the month first in US English.
    const char16_t *skeletons[] = {u"dMMMy", u"dMMMMy", u"MMMMy"};
    for (int style = 0; style < int(Style::count); ++style) {
        status = U_ZERO_ERROR;
        icu::UnicodeString pattern = U_SUCCESS(status) && generator
            ? generator->getBestPattern(icu::UnicodeString(skeletons[style]), status)
            : icu::UnicodeString(skeletons[style]);
        // ICU calls do nothing when the status already holds an error, so it is reset to keep one
        // failure from spreading to the next step.
        status = U_ZERO_ERROR;
        auto format = std::make_unique<icu::SimpleDateFormat>(pattern, icuLocale, status);
        if (U_SUCCESS(status)) {
            // The formatter takes ownership of the zone, so it must not be deleted here.
            format->adoptTimeZone(icu::TimeZone::createTimeZone(icuZone));
            made->dates[style] = std::move(format);
        }
    }
    status = U_ZERO_ERROR;
    made->interval.reset(icu::DateIntervalFormat::createInstance(icu::UnicodeString(u"dMMMy"), icuLocale, status));
    // A null formatter is the signal for `formatInterval` to join two single dates instead.
    if (U_FAILURE(status))
        made->interval.reset();
    else
        made->interval->adoptTimeZone(icu::TimeZone::createTimeZone(icuZone));
    return **cache.insert(key, made);
}

QString format(const QDateTime &date, Style style, const QLocale &locale, const QTimeZone &zone)
{
    icu::SimpleDateFormat *formatter = formatters(locale, zone).dates[int(style)].get();
    if (!formatter)
        return date.toTimeZone(zone).date().toString(Qt::ISODate);
    icu::UnicodeString text;
    formatter->format(UDate(date.toMSecsSinceEpoch()), text);
    return toQString(text);
}

// The ICU interval format can write shared parts once, as in "Jan 5 – 9, 2024", which joining two
// dates would not.
QString formatInterval(const QDateTime &from, const QDateTime &to, const QLocale &locale, const QTimeZone &zone)
{
    icu::DateIntervalFormat *formatter = formatters(locale, zone).interval.get();
    if (!formatter)
        return format(from, Style::shortDate, locale, zone) + QStringLiteral(" \u2013 ")
            + format(to, Style::shortDate, locale, zone);
    const icu::DateInterval interval(UDate(from.toMSecsSinceEpoch()), UDate(to.toMSecsSinceEpoch()));
    icu::UnicodeString text;
    icu::FieldPosition position;
    UErrorCode status = U_ZERO_ERROR;
    formatter->format(&interval, text, position, status);
    return toQString(text);
}

} // namespace

QString SelectionPeriod::monthTitle(const QLocale &locale, const QTimeZone &calendar) const
{
    return format(month, Style::monthTitle, locale, calendar);
}

QString SelectionPeriod::displayTitle(const QLocale &locale, const QTimeZone &calendar) const
{
    if (!start && !end)
        return monthTitle(locale, calendar);
    if (!start)
        return QStringLiteral("\u2026 \u2013 ") + format(*end, Style::shortDate, locale, calendar);
    if (!end)
        return format(*start, Style::shortDate, locale, calendar) + QStringLiteral(" \u2013 \u2026");
    // Compares days in the given calendar, so 09:00 to 18:00 on one day shows as a single date.
    if (CalendarDates::isSameDay(*start, *end, calendar))
        return format(*start, Style::shortDate, locale, calendar);
    // Only a range in ascending order goes to the interval formatter; one that starts after it
    // ends is written as two full dates in the order given.
    if (*start < *end)
        return formatInterval(*start, *end, locale, calendar);
    return format(*start, Style::shortDate, locale, calendar) + QStringLiteral(" \u2013 ")
        + format(*end, Style::shortDate, locale, calendar);
}

// Uses the full month name and localized phrases in place of dashes and ellipses. A closed range
// always names both dates in full unless they fall on the same day.
QString SelectionPeriod::spokenDescription(const QLocale &locale, const QTimeZone &calendar) const
{
    if (!start && !end)
        return monthTitle(locale, calendar);
    if (!start)
        return L10n::mac_date_to_spoken(format(*end, Style::spokenDate, locale, calendar));
    if (!end)
        return L10n::mac_date_from_spoken(format(*start, Style::spokenDate, locale, calendar));
    if (CalendarDates::isSameDay(*start, *end, calendar))
        return format(*start, Style::spokenDate, locale, calendar);
    return L10n::mac_date_range_spoken(format(*start, Style::spokenDate, locale, calendar),
                                       format(*end, Style::spokenDate, locale, calendar));
}

QString SelectionPeriod::monthTitle() const { return monthTitle(L10n::activeLocale(), CalendarDates::current()); }
QString SelectionPeriod::displayTitle() const { return displayTitle(L10n::activeLocale(), CalendarDates::current()); }
QString SelectionPeriod::spokenDescription() const
{
    return spokenDescription(L10n::activeLocale(), CalendarDates::current());
}
