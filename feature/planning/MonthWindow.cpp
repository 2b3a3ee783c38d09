#include "planning/MonthWindow.h"

#include "core/CalendarDates.h"

#include <limits>

std::optional<MonthWindow> MonthWindow::containing(const QDateTime &instant, const QTimeZone &calendar)
{
    return monthsBefore(instant, 0, calendar);
}

// Stepping the first of the month rather than the instant itself: the moved month is the
// same, and no wall-clock time can fall into a daylight-saving gap on the way.
std::optional<MonthWindow> MonthWindow::monthsBefore(const QDateTime &instant, int months, const QTimeZone &calendar)
{
    if (!instant.isValid() || !calendar.isValid() || months == std::numeric_limits<int>::min())
        return std::nullopt;
    const QDate day = CalendarDates::localDate(instant, calendar);
    if (!day.isValid())
        return std::nullopt;
    const QDate first = QDate(day.year(), day.month(), 1).addMonths(-months);
    const QDate next = first.addMonths(1);
    if (!first.isValid() || !next.isValid())
        return std::nullopt;
    const QDateTime start = CalendarDates::startOfDay(first, calendar);
    const QDateTime end = CalendarDates::startOfDay(next, calendar);
    if (!start.isValid() || !end.isValid())
        return std::nullopt;
    return MonthWindow(first, calendar, start.toMSecsSinceEpoch(), end.toMSecsSinceEpoch());
}

QDateTime MonthWindow::start() const
{
    return QDateTime::fromMSecsSinceEpoch(m_startMs, m_calendar);
}

QDateTime MonthWindow::end() const
{
    return QDateTime::fromMSecsSinceEpoch(m_endMs, m_calendar);
}
