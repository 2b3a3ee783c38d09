#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFuture>
#include <QThreadPool>

// Runs the event loop until `future` has finished or `milliseconds` have passed.
template<typename T>
bool waitFor(const QFuture<T> &future, int milliseconds = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!future.isFinished() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return future.isFinished();
}

// The pool's thread count for a while.
class PoolThreads
{
public:
    explicit PoolThreads(int count) : m_before(QThreadPool::globalInstance()->maxThreadCount())
    {
        QThreadPool::globalInstance()->setMaxThreadCount(count);
    }
    ~PoolThreads() { QThreadPool::globalInstance()->setMaxThreadCount(m_before); }

private:
    int m_before;
};
