#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QTime>
#include <QTimeZone>

// The local days of `year` on which the clocks change in the process's zone (empty
// where it keeps no daylight-saving time), so that a date test runs on each of them
// under whichever zone the runner gives it.
inline QList<QDate> clockChangeDays(int year)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    QList<QDate> days;
    const auto transitions = zone.transitions(QDateTime(QDate(year, 1, 1), QTime(0, 0)),
                                              QDateTime(QDate(year, 12, 31), QTime(0, 0)));
    for (const auto &transition : transitions)
        days.append(transition.atUtc.toLocalTime().date());
    return days;
}
