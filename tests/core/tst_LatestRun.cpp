/*
 * Checks that of the background runs started on one runner only the newest delivers its result,
 * and that cancelling, or deleting the runner or the receiver, drops it. Work runs on pool threads
 * while delivery needs the event loop of the test's thread, so the tests process events
 * themselves. A semaphore holds a run in its worker until the test has made the change it is
 * about, which fixes the order without sleeping.
 */
#include "core/LatestRun.h"

#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <memory>

namespace {

// Runs the event loop until `done()` or five seconds have passed.
template<typename Done>
bool spinUntil(Done done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more, so a condition met in the last pass counts even if time is up.
    return done();
}

// Lets every pool task finish, then hands the event loop the finished signals.
void settle()
{
    // The pool has to finish first, or a late result could arrive after the events were processed
    // and go unnoticed.
    QThreadPool::globalInstance()->waitForDone();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class TestLatestRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aSlowEarlierRunNeverWins()
    {
        LatestRun runner;
        QObject receiver;
        QList<int> delivered;
        // Shared with the worker's lambda, so the semaphore lives as long as either needs it.
        auto gate = std::make_shared<QSemaphore>();
        runner.start(&receiver, [gate] { gate->acquire(); return 1; }, [&](int v) { delivered.append(v); });
        runner.start(&receiver, [] { return 2; }, [&](int v) { delivered.append(v); });
        QVERIFY(spinUntil([&] { return !delivered.isEmpty(); }));
        gate->release();
        settle();
        QCOMPARE(delivered, QList<int>{2});
        // Each start raises the generation by one, superseded runs included.
        QCOMPARE(runner.generation(), quint64(2));
    }

    void cancelledRunsDeliverNothing()
    {
        LatestRun runner;
        QObject receiver;
        int delivered = 0;
        runner.start(&receiver, [] { return QStringLiteral("x"); }, [&](const QString &) { ++delivered; });
        // The work may already be done by now, but no events have been processed since the start,
        // so its delivery can still be stopped.
        runner.cancel();
        settle();
        QCOMPARE(delivered, 0);
    }

    void aDeletedReceiverGetsNothing()
    {
        LatestRun runner;
        auto *receiver = new QObject;
        auto gate = std::make_shared<QSemaphore>();
        QList<int> *seen = new QList<int>;
        // The delivery touches the receiver: after its deletion that would be a use after free.
        runner.start(receiver, [gate] { gate->acquire(); return 7; },
                     [receiver, seen](int v) { seen->append(v + int(receiver->children().size())); });
        // The worker is still held at the gate, so its 7 appears only after the receiver is gone.
        delete receiver;
        gate->release();
        settle();
        QVERIFY(seen->isEmpty());
        delete seen;
    }

    void aDeletedRunnerDropsItsResults()
    {
        auto gate = std::make_shared<QSemaphore>();
        QObject receiver;
        int delivered = 0;
        {
            // The inner scope destroys the runner while its work waits at the gate.
            LatestRun runner;
            runner.start(&receiver, [gate] { gate->acquire(); return 1; }, [&](int) { ++delivered; });
        }
        gate->release();
        settle();
        QCOMPARE(delivered, 0);
    }
};

QTEST_GUILESS_MAIN(TestLatestRun)
#include "tst_LatestRun.moc"
