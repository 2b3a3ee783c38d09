#include "core/EpochTime.h"

#include "core/CalendarDates.h"

#include <QTimeZone>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// The last few local values this thread converted, under one TZ: a save binds a row's
// date and the same two moments (imported, modified) on every row, which a single
// remembered value would lose to each other.
struct RecentConversions
{
    static constexpr int size = 4;
    bool valid = false;
    std::string tz;
    // Whether the cached zone gave the C library's answer the first time under this TZ;
    // where Qt reads the system zone otherwise, Qt's own conversion serves.
    bool agrees = false;
    int count = 0;
    // Most recently used first, so that the moments every row binds stay while the rows'
    // own dates come and go.
    qint64 walls[size] = {};
    qint64 epochs[size] = {};

    // Makes entry i (or, at `count`, a new one when full the last) the first.
    void toFront(int i, qint64 wall, qint64 epoch)
    {
        for (int k = std::min(i, size - 1); k > 0; --k) {
            walls[k] = walls[k - 1];
            epochs[k] = epochs[k - 1];
        }
        walls[0] = wall;
        epochs[0] = epoch;
    }
};

} // namespace

qint64 EpochTime::msecs(const QDateTime &value)
{
    if (!value.isValid() || value.timeSpec() != Qt::LocalTime)
        return value.toMSecsSinceEpoch();
    // The wall clock read as if it were UTC.
    const qint64 wall = QDateTime(value.date(), value.time(), Qt::UTC).toMSecsSinceEpoch();
    thread_local RecentConversions recent;
    // Read with the C library: qgetenv() takes Qt's environment lock, which every thread
    // of a save would wait on for each date bound. TZ is set only at start (and by tests
    // on their own thread).
    const char *tzValue = std::getenv("TZ");
    const std::string_view tz = tzValue ? tzValue : "";
    const bool sameTz = recent.valid && recent.tz == tz;
    if (sameTz && !recent.agrees)
        return value.toMSecsSinceEpoch();
    if (sameTz) {
        for (int i = 0; i < recent.count; ++i) {
            if (recent.walls[i] == wall) {
                const qint64 epoch = recent.epochs[i];
                recent.toFront(i, wall, epoch);
                return epoch;
            }
        }
    }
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
    if (!sameTz) {
        // Checked once per TZ against the C library's answer.
        recent = RecentConversions();
        recent.valid = true;
        recent.tz = tz;
        recent.agrees = epoch == value.toMSecsSinceEpoch();
        if (!recent.agrees)
            return value.toMSecsSinceEpoch();
    }
    recent.toFront(recent.count, wall, epoch);
    recent.count = std::min(recent.count + 1, RecentConversions::size);
    return epoch;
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
