#pragma once

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <optional>
#include <utility>

// One calendar month of a time zone as a half-open interval of instants, so that the
// same-month test of many dates is two integer comparisons.
class MonthWindow
{
public:
    // The month that holds `instant` in `calendar`; none for an invalid instant or a
    // month the calendar cannot form.
    static std::optional<MonthWindow> containing(const QDateTime &instant, const QTimeZone &calendar);
    // The month `months` calendar months before the one that holds `instant`; none when the
    // calendar cannot form it.
    static std::optional<MonthWindow> monthsBefore(const QDateTime &instant, int months, const QTimeZone &calendar);

    // The first day of the month.
    QDate firstDay() const { return m_first; }
    // The first instant of the month, and of the next, in the calendar's zone.
    QDateTime start() const;
    QDateTime end() const;

    bool contains(const QDateTime &instant) const
    {
        if (!instant.isValid())
            return false;
        return contains(instant.toMSecsSinceEpoch());
    }
    // The same for a valid instant's milliseconds since the epoch, worked out once for
    // several windows.
    bool contains(qint64 ms) const { return ms >= m_startMs && ms < m_endMs; }

    bool operator==(const MonthWindow &other) const { return m_first == other.m_first; }

private:
    MonthWindow(QDate first, QTimeZone calendar, qint64 startMs, qint64 endMs)
        : m_first(first), m_calendar(std::move(calendar)), m_startMs(startMs), m_endMs(endMs)
    {
    }

    QDate m_first;
    QTimeZone m_calendar;
    qint64 m_startMs = 0;
    qint64 m_endMs = 0;
};
