#pragma once

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <optional>

// Calendar arithmetic in the Gregorian calendar of a time zone (the "calendar"; weeks
// begin on Monday). Days, weeks and months are cut in the zone's wall-clock time and
// steps move by calendar units, never by fixed numbers of seconds, so a day across a
// daylight-saving change keeps its length. Pure functions; any thread.
class CalendarDates
{
public:
    enum class Component { day, weekOfYear, month, year };

    // The calendar of the process: the system time zone.
    static QTimeZone current();

    // The day the instant falls on in the zone.
    static QDate localDate(const QDateTime &instant, const QTimeZone &zone);

    // The first instant of the day. Where the clocks go back at midnight, 00:00 comes
    // twice and the day begins at the first; where they skip midnight, at the first
    // instant that exists.
    static QDateTime startOfDay(const QDate &day, const QTimeZone &zone);
    static QDateTime startOfDay(const QDateTime &instant, const QTimeZone &zone);
    // The start of the Monday of the instant's week.
    static QDateTime startOfWeek(const QDateTime &instant, const QTimeZone &zone);
    // The start of the first day of the instant's month.
    static QDateTime startOfMonth(const QDateTime &instant, const QTimeZone &zone);
    // The start of the first day of the following month.
    static QDateTime startOfNextMonth(const QDateTime &instant, const QTimeZone &zone);

    // Same year and month in the zone.
    static bool isSameMonth(const QDateTime &a, const QDateTime &b, const QTimeZone &zone);
    static bool isSameDay(const QDateTime &a, const QDateTime &b, const QTimeZone &zone);

    // The instant `count` units on (back when negative), keeping the wall-clock time of
    // day; a day of the month the target month lacks becomes its last day, and a time the
    // clocks skip moves on by the gap. None when the result cannot be formed.
    static std::optional<QDateTime> adding(const QDateTime &instant, Component unit, int count,
                                           const QTimeZone &zone);

    // Whole days from the start of a's day to the start of b's day (negative when b's day
    // comes first).
    static qint64 daysBetweenDayStarts(const QDateTime &a, const QDateTime &b, const QTimeZone &zone);
    // Whole calendar days elapsed from a to b: the day count less one when b's time of day
    // has not yet reached a's (toward zero either way).
    static qint64 elapsedDays(const QDateTime &a, const QDateTime &b, const QTimeZone &zone);

    // Number of days of the instant's month.
    static int daysInMonth(const QDateTime &instant, const QTimeZone &zone);

    CalendarDates() = delete;
};
