#pragma once

#include <QDateTime>
#include <QHash>

#include <optional>

// Midnights (localMidnight) of the days a statement names. A day 29 to 31 past the end
// of its month reads as that month's last day: banks date end-of-month interest
// "30 February"; the reader warns of it (pastMonthEnd). Month outside 1-12 or day
// outside 1-31 is no date. A day asked for again gives the same shared value, so a large
// statement holds one date per day. Not thread-safe; one per read.
class StatementDays
{
public:
    std::optional<QDateTime> midnight(int year, int month, int day);
    // Whether the day lies past the end of its (valid) month, so midnight() moved it.
    static bool pastMonthEnd(int year, int month, int day);

private:
    std::optional<QDateTime> dayMidnight(int year, int month, int day);

    QHash<qint64, QDateTime> m_days;  // by Julian day
    // By the day as asked (year, month, day), none included: a day asked again costs one
    // look-up, and the last one none.
    QHash<qint64, std::optional<QDateTime>> m_asked;
    qint64 m_lastAsked = -1;
    std::optional<QDateTime> m_lastAnswer;
};
