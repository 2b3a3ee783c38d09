/*
 * Formats the month heading of a journal entry.
 */
#include "analysis/MonthlyJournalEntry.h"

#include "localization/L10n.h"

QString MonthlyJournalEntry::monthTitle(const QLocale &locale, const QTimeZone &zone) const
{
    if (!month.isValid())
        return QString();
    // The zone decides the month: an instant around midnight on the first can belong to different
    // months in two zones.
    return locale.toString(month.toTimeZone(zone).date(), QStringLiteral("MMMM yyyy"));
}

QString MonthlyJournalEntry::monthTitle() const
{
    return monthTitle(L10n::activeLocale(), QTimeZone::systemTimeZone());
}
