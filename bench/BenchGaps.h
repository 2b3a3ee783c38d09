#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

// The longest gap between two ticks of a 5 ms timer on the GUI thread while `busy()`
// holds, split at the moment `mark` is set (by the caller's own signal): before it and
// from it on.
struct GapClock
{
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worstBefore = 0;
    qint64 worstAfter = 0;
    bool marked = false;
    QTimer tick;

    template<typename Busy>
    explicit GapClock(Busy busy)
    {
        clock.start();
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [this, busy] {
            const qint64 now = clock.elapsed();
            if (busy()) {
                qint64 &worst = marked ? worstAfter : worstBefore;
                worst = std::max(worst, now - last);
            }
            last = now;
        });
        tick.start();
    }
    // The gap that is running now, as far as it has come.
    qint64 sinceLastTick() const { return clock.elapsed() - last; }
};
