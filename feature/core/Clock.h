#pragma once

#include <QDateTime>

#include <functional>

// The one source of "now". Code asks Clock::now(); tests install a fixed or stepping
// clock. Thread-safe: now() may be called from any thread while a clock is installed.
class Clock
{
public:
    using Source = std::function<QDateTime()>;

    // The current instant in local time (the installed clock's instant, as local time).
    static QDateTime now();
    // The same instant in UTC: no local-time conversion (which, without TZ set, reads the
    // zone file again on every call).
    static QDateTime nowUtc();

    // Installs a clock; an empty source restores the system clock.
    static void setSource(Source source);
    // now() gives `instant` on every call.
    static void setFixed(const QDateTime &instant);
    // now() gives `start`, then `start` + step, + 2 steps, ... (one step per call).
    static void setStepping(const QDateTime &start, qint64 stepMilliseconds);
    static void reset();

    Clock() = delete;
};

// Installs a fixed clock for its lifetime, then restores the system clock.
class ScopedFixedClock
{
public:
    explicit ScopedFixedClock(const QDateTime &instant) { Clock::setFixed(instant); }
    ~ScopedFixedClock() { Clock::reset(); }
    ScopedFixedClock(const ScopedFixedClock &) = delete;
    ScopedFixedClock &operator=(const ScopedFixedClock &) = delete;
};
