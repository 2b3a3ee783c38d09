#include "core/CalendarDates.h"

#include <QMutex>

QTimeZone CalendarDates::current()
{
    // Looking the system zone up reads files; keep it while TZ says the same.
    static QMutex mutex;
    static QByteArray cachedTz;
    static std::optional<QTimeZone> cached;
    const QByteArray tz = qgetenv("TZ");
    QMutexLocker lock(&mutex);
    if (!cached || tz != cachedTz) {
        cached = QTimeZone::systemTimeZone();
        cachedTz = tz;
    }
    return *cached;
}

QDate CalendarDates::localDate(const QDateTime &instant, const QTimeZone &zone)
{
    if (!instant.isValid())
        return QDate();
    if (!zone.isValid())
        return instant.toTimeZone(zone).date();
    // The wall clock as a UTC value: no zone-carrying QDateTime to allocate.
    const qint64 msecs = instant.toMSecsSinceEpoch();
    return QDateTime::fromMSecsSinceEpoch(msecs + qint64(zone.offsetFromUtc(instant)) * 1000, Qt::UTC).date();
}

QDateTime CalendarDates::startOfDay(const QDate &day, const QTimeZone &zone)
{
    const QDateTime start = day.startOfDay(zone);
    if (!start.isValid())
        return start;
    // Qt gives the second of two 00:00s; step back over the shift when the first exists.
    const qint64 shift = qint64(start.addSecs(-1).offsetFromUtc()) - start.offsetFromUtc();
    if (shift > 0) {
        const QDateTime earlier = start.addSecs(-shift);
        if (earlier.date() == day && earlier.time() == QTime(0, 0))
            return earlier;
    }
    return start;
}

QDateTime CalendarDates::startOfDay(const QDateTime &instant, const QTimeZone &zone)
{
    return startOfDay(localDate(instant, zone), zone);
}

QDateTime CalendarDates::startOfWeek(const QDateTime &instant, const QTimeZone &zone)
{
    const QDate day = localDate(instant, zone);
    return startOfDay(day.addDays(1 - day.dayOfWeek()), zone);
}

QDateTime CalendarDates::startOfMonth(const QDateTime &instant, const QTimeZone &zone)
{
    const QDate day = localDate(instant, zone);
    return startOfDay(QDate(day.year(), day.month(), 1), zone);
}

QDateTime CalendarDates::startOfNextMonth(const QDateTime &instant, const QTimeZone &zone)
{
    const QDate day = localDate(instant, zone);
    return startOfDay(QDate(day.year(), day.month(), 1).addMonths(1), zone);
}

bool CalendarDates::isSameMonth(const QDateTime &a, const QDateTime &b, const QTimeZone &zone)
{
    const QDate x = localDate(a, zone);
    const QDate y = localDate(b, zone);
    return x.isValid() && y.isValid() && x.year() == y.year() && x.month() == y.month();
}

bool CalendarDates::isSameDay(const QDateTime &a, const QDateTime &b, const QTimeZone &zone)
{
    const QDate x = localDate(a, zone);
    return x.isValid() && x == localDate(b, zone);
}

std::optional<QDateTime> CalendarDates::adding(const QDateTime &instant, Component unit, int count,
                                               const QTimeZone &zone)
{
    if (!instant.isValid())
        return std::nullopt;
    const QDateTime local = instant.toTimeZone(zone);
    QDate day = local.date();
    switch (unit) {
    case Component::day: day = day.addDays(count); break;
    case Component::weekOfYear: day = day.addDays(qint64(count) * 7); break;
    case Component::month: day = day.addMonths(count); break;
    case Component::year: day = day.addYears(count); break;
    }
    if (!day.isValid())
        return std::nullopt;
    QDateTime result(day, local.time(), zone);
    if (!result.isValid()) {
        // A wall-clock time the clocks skip: it moves on by the length of the gap, as the
        // clocks did (02:30 on the spring change is 03:30).
        const QDateTime wallAsUtc(day, local.time(), QTimeZone::utc());
        const int offsetBefore = zone.offsetFromUtc(wallAsUtc.addSecs(-86400));
        result = wallAsUtc.addSecs(-offsetBefore).toTimeZone(zone);
    }
    if (!result.isValid())
        return std::nullopt;
    return result;
}

qint64 CalendarDates::daysBetweenDayStarts(const QDateTime &a, const QDateTime &b, const QTimeZone &zone)
{
    const QDate x = localDate(a, zone);
    const QDate y = localDate(b, zone);
    if (!x.isValid() || !y.isValid())
        return 0;
    return x.daysTo(y);
}

qint64 CalendarDates::elapsedDays(const QDateTime &a, const QDateTime &b, const QTimeZone &zone)
{
    const QDateTime x = a.toTimeZone(zone);
    const QDateTime y = b.toTimeZone(zone);
    if (!x.isValid() || !y.isValid())
        return 0;
    qint64 days = x.date().daysTo(y.date());
    if (days > 0 && y.time() < x.time())
        --days;
    else if (days < 0 && y.time() > x.time())
        ++days;
    return days;
}

int CalendarDates::daysInMonth(const QDateTime &instant, const QTimeZone &zone)
{
    const QDate day = localDate(instant, zone);
    return day.isValid() ? day.daysInMonth() : 0;
}
