#pragma once

#include "core/ThreadCheck.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

// Runs pure work in the thread pool and hands its result to the GUI thread, where only
// the latest run counts: a run's result is delivered only when no newer run has started
// since and the receiver still lives. The work must own what it reads (capture copies,
// never the caller's objects), since it may outlive them. Made and used on one thread
// (the GUI thread); the work runs elsewhere. Dropping the runner drops pending results.
class LatestRun : public QObject
{
    Q_OBJECT

public:
    explicit LatestRun(QObject *parent = nullptr) : QObject(parent) {}

    // The number of the latest run; 0 before the first.
    quint64 generation() const { return m_generation; }
    // Results of runs started so far are dropped.
    void cancel() { ++m_generation; }

    // Starts `work()` in the pool; `deliver(result)` is called on this object's thread once
    // it finishes, when it is still the latest run and `receiver` is not destroyed.
    template<typename Work, typename Deliver>
    quint64 start(QObject *receiver, Work work, Deliver deliver)
    {
        assertOwnThread(this, "LatestRun");
        using Result = std::invoke_result_t<Work>;
        const quint64 run = ++m_generation;
        auto *watcher = new QFutureWatcher<Result>(this);
        const QPointer<QObject> alive(receiver);
        connect(watcher, &QFutureWatcherBase::finished, this,
                [this, watcher, run, alive, deliver = std::move(deliver)]() mutable {
                    watcher->deleteLater();
                    if (run != m_generation || alive.isNull())
                        return;
                    deliver(watcher->result());
                });
        watcher->setFuture(QtConcurrent::run(std::move(work)));
        return run;
    }

private:
    quint64 m_generation = 0;
};
