#include "core/EpochTime.h"

#include "core/CalendarDates.h"

#include <QTimeZone>

namespace {

// The last local value this thread converted: a save binds the same "now" on every row.
struct LastConversion
{
    bool valid = false;
    qint64 wall = 0;
    QByteArray tz;
    qint64 epoch = 0;
    // Whether the cached zone gave the C library's answer the first time under this TZ;
    // where Qt reads the system zone otherwise, Qt's own conversion serves.
    bool agrees = false;
};

} // namespace

qint64 EpochTime::msecs(const QDateTime &value)
{
    if (!value.isValid() || value.timeSpec() != Qt::LocalTime)
        return value.toMSecsSinceEpoch();
    // The wall clock read as if it were UTC.
    const qint64 wall = QDateTime(value.date(), value.time(), Qt::UTC).toMSecsSinceEpoch();
    thread_local LastConversion last;
    const QByteArray tz = qgetenv("TZ");
    const bool sameTz = last.valid && last.tz == tz;
    if (sameTz && !last.agrees)
        return value.toMSecsSinceEpoch();
    if (sameTz && last.wall == wall)
        return last.epoch;
    const QTimeZone zone = CalendarDates::current();
    if (!zone.isValid())
        return value.toMSecsSinceEpoch();
    // Where the offset holds a day either side, that wall time exists once and the offset
    // is the zone's at any instant near it.
    constexpr qint64 day = 24 * 3600 * 1000;
    const int before = zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(wall - day, Qt::UTC));
    const int after = zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(wall + day, Qt::UTC));
    if (before != after)
        return value.toMSecsSinceEpoch();
    const qint64 epoch = wall - qint64(before) * 1000;
    // Checked once per TZ against the C library's answer.
    const bool agrees = sameTz || epoch == value.toMSecsSinceEpoch();
    last = LastConversion{true, wall, tz, epoch, agrees};
    return agrees ? epoch : value.toMSecsSinceEpoch();
}

void EpochTime::civilFromDays(qint64 days, qint64 &year, int &month, int &day)
{
    days += 719468;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 mp = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

qint64 EpochTime::daysFromCivil(qint64 year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}
