#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFuture>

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
