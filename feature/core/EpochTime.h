#pragma once

#include <QDateTime>

// The instant of a QDateTime as milliseconds since the epoch, the same number as
// QDateTime::toMSecsSinceEpoch(). A local (Qt::LocalTime) value is converted through the
// calendar's cached zone where its offset is plain: Qt asks the C library, which reads
// the zone file again on every call when TZ is unset, and a save binds several such
// dates a row. Near a change of offset Qt's own conversion decides. Any thread.
class EpochTime
{
public:
    static qint64 msecs(const QDateTime &value);

    // Days since 1970-01-01 to the civil date (proleptic Gregorian) and back.
    static void civilFromDays(qint64 days, qint64 &year, int &month, int &day);
    static qint64 daysFromCivil(qint64 year, int month, int day);

    EpochTime() = delete;
};
