#include "core/CalendarDates.h"


#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <limits>
#include <vector>

QTimeZone CalendarDates::current()
{
    // Looking the system zone up reads files; each thread keeps it while TZ says the same,
    // so threads deciding rows at once share no lock. TZ is read with the C library, as
    // qgetenv() takes Qt's environment lock; it is set only at start (and by tests on
    // their own thread).
    thread_local std::string cachedTz;
    thread_local std::optional<QTimeZone> cached;
    const char *tzValue = std::getenv("TZ");
    const std::string_view tz = tzValue ? tzValue : "";
    if (!cached || tz != cachedTz) {
        cached = QTimeZone::systemTimeZone();
        cachedTz = tz;
    }
    return *cached;
}

namespace {

constexpr qint64 msecsPerDay = 86400000;
constexpr qint64 julianDayOfEpoch = 2440588;

// Asking a zone for its offset reads its rules each time, the largest cost of a pass over
// a ledger. The offset only changes at the zone's transitions, so each thread keeps the
// spans between transitions it has met, per zone.
class OffsetSpans
{
public:
    std::optional<int> find(const QTimeZone &zone, qint64 msecs) const
    {
        const Zone *spans = of(zone);
        if (!spans)
            return std::nullopt;
        auto it = std::upper_bound(spans->spans.begin(), spans->spans.end(), msecs,
                                   [](qint64 t, const Span &span) { return t < span.from; });
        if (it == spans->spans.begin())
            return std::nullopt;
        --it;
        if (msecs < it->until)
            return it->offset;
        return std::nullopt;
    }

    void add(const QTimeZone &zone, qint64 from, qint64 until, int offset)
    {
        Zone *spans = of(zone);
        if (!spans) {
            // A handful of zones in one process; a new one replaces the oldest past that.
            if (m_zones.size() >= 8)
                m_zones.erase(m_zones.begin());
            m_zones.push_back(Zone{zone, {}});
            spans = &m_zones.back();
        }
        auto it = std::upper_bound(spans->spans.begin(), spans->spans.end(), from,
                                   [](qint64 t, const Span &span) { return t < span.from; });
        spans->spans.insert(it, Span{from, until, offset});
    }

private:
    struct Span
    {
        qint64 from;
        qint64 until;
        int offset;
    };
    struct Zone
    {
        QTimeZone zone;
        std::vector<Span> spans;
    };
    const Zone *of(const QTimeZone &zone) const
    {
        for (const Zone &z : m_zones)
            if (z.zone == zone)
                return &z;
        return nullptr;
    }
    Zone *of(const QTimeZone &zone)
    {
        return const_cast<Zone *>(std::as_const(*this).of(zone));
    }
    std::vector<Zone> m_zones;
};

int offsetSeconds(const QDateTime &instant, qint64 msecs, const QTimeZone &zone)
{
    thread_local OffsetSpans known;
    if (const std::optional<int> offset = known.find(zone, msecs))
        return *offset;
    const int offset = zone.offsetFromUtc(instant);
    if (!zone.hasTransitions())
        return offset;
    // The span from the last transition at or before the instant to the next one.
    const QTimeZone::OffsetData before = zone.previousTransition(instant.addMSecs(1));
    const QTimeZone::OffsetData after = zone.nextTransition(instant);
    const qint64 from = before.atUtc.isValid() ? before.atUtc.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    const qint64 until = after.atUtc.isValid() ? after.atUtc.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
    const int spanOffset = before.atUtc.isValid() ? before.offsetFromUtc : offset;
    if (spanOffset == offset && from <= msecs && msecs < until)
        known.add(zone, from, until, offset);
    return offset;
}

} // namespace

QDate CalendarDates::localDate(const QDateTime &instant, const QTimeZone &zone)
{
    if (!instant.isValid())
        return QDate();
    if (!zone.isValid())
        return instant.toTimeZone(zone).date();
    // The wall clock as a count of days: no zone-carrying QDateTime to allocate.
    const qint64 msecs = instant.toMSecsSinceEpoch();
    const qint64 wall = msecs + qint64(offsetSeconds(instant, msecs, zone)) * 1000;
    const qint64 days = wall >= 0 ? wall / msecsPerDay : -((-wall + msecsPerDay - 1) / msecsPerDay);
    return QDate::fromJulianDay(days + julianDayOfEpoch);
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
