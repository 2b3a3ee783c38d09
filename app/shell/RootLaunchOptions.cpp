/*
 * Turns launch arguments into a starting section and month, falling back to a usable default
 * whenever a value is missing or can't be read.
 */
#include "shell/RootLaunchOptions.h"

#include "core/CheckedMath.h"
#include "scope/LaunchArguments.h"

#include <limits>

MacSection RootLaunchOptions::section(const QStringList &arguments)
{
    const std::optional<QString> value = LaunchArguments::valueAfter(arguments, QString::fromLatin1(sectionArgument));
    if (!value)
        return MacSection::journal;
    return fromRawValue<MacSection>(*value).value_or(MacSection::journal);
}

QDateTime RootLaunchOptions::startMonth(const QStringList &arguments, const QDateTime &now)
{
    const std::optional<QString> value = LaunchArguments::valueAfter(arguments, QString::fromLatin1(monthsBackArgument));
    if (!value)
        return now;
    const std::optional<int> back = parseWholeNumber(*value);
    // The smallest int has no positive counterpart, so negating it below would overflow.
    if (!back || *back == std::numeric_limits<int>::min())
        return now;
    // addMonths clamps to the month's length: 1 back from 31 March gives the last day of February.
    const QDate moved = now.toLocalTime().date().addMonths(-*back);
    if (!moved.isValid())
        return now;
    const QDateTime result(moved, now.toLocalTime().time());
    // The same clock time may not exist on the new day, for instance in the hour skipped by
    // daylight saving; the day's first moment is used then.
    return result.isValid() ? result : moved.startOfDay();
}
