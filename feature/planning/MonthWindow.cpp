#include "planning/MonthWindow.h"

#include <limits>

std::optional<MonthWindow> MonthWindow::containing(const QDateTime &instant, const QTimeZone &calendar)
{
    return monthsBefore(instant, 0, calendar);
}

std::optional<MonthWindow> MonthWindow::monthsBefore(const QDateTime &instant, int months, const QTimeZone &calendar)
{
    if (!instant.isValid() || !calendar.isValid() || months == std::numeric_limits<int>::min())
        return std::nullopt;
    const QDate day = instant.toTimeZone(calendar).date();
    if (!day.isValid())
        return std::nullopt;
    const QDate first = QDate(day.year(), day.month(), 1).addMonths(-months);
    if (!first.isValid())
        return std::nullopt;
    return of(first, calendar);
}

std::optional<MonthWindow> MonthWindow::of(QDate first, const QTimeZone &calendar)
{
    const QDate next = first.addMonths(1);
    if (!next.isValid())
        return std::nullopt;
    const QDateTime start = first.startOfDay(calendar);
    const QDateTime end = next.startOfDay(calendar);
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
