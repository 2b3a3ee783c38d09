/*
 * Answers the time from an installed source, or from the system clock while none is installed. One
 * mutex guards the shared pointer to the source. Readers copy the pointer under the lock and call
 * the source after releasing it, so a source runs unlocked and may run on several threads at once.
 */
#include "core/Clock.h"

#include <QMutex>

#include <atomic>
#include <memory>

static QMutex &clockMutex()
{
    static QMutex mutex;
    return mutex;
}

// Shared so that a now() running on another thread keeps its source alive while a
// test replaces it.
static std::shared_ptr<const Clock::Source> &installedSource()
{
    static std::shared_ptr<const Clock::Source> source;
    return source;
}

QDateTime Clock::now()
{
    std::shared_ptr<const Source> source;
    {
        QMutexLocker lock(&clockMutex());
        source = installedSource();
    }
    if (!source)
        return QDateTime::currentDateTime();
    return (*source)().toLocalTime();
}

QDateTime Clock::nowUtc()
{
    std::shared_ptr<const Source> source;
    {
        QMutexLocker lock(&clockMutex());
        source = installedSource();
    }
    if (!source)
        return QDateTime::currentDateTimeUtc();
    return (*source)().toUTC();
}

void Clock::setSource(Source source)
{
    auto next = source ? std::make_shared<const Source>(std::move(source)) : nullptr;
    QMutexLocker lock(&clockMutex());
    installedSource() = std::move(next);
}

void Clock::setFixed(const QDateTime &instant)
{
    setSource([instant] { return instant; });
}

void Clock::setStepping(const QDateTime &start, qint64 stepMilliseconds)
{
    // The counter sits behind a shared pointer because a std::function needs a copyable target,
    // and an atomic cannot be copied.
    auto calls = std::make_shared<std::atomic<qint64>>(0);
    setSource([start, stepMilliseconds, calls] {
        return start.addMSecs(calls->fetch_add(1) * stepMilliseconds);
    });
}

void Clock::reset()
{
    setSource(nullptr);
}
