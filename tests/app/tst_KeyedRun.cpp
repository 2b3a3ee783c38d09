/*
 * Checks how KeyedRun takes work under a key, does it on the thread pool and hands the result to a
 * callback through the event loop. A newer key supersedes an older one, a repeated key is not
 * worked again, and nothing arrives once the owner or the run is gone. Semaphores held by the work
 * decide the order of events, so the tests do not lean on thread timing. After a gate is released,
 * settle() has to run before a check that nothing more was delivered.
 */
#include "widgets/KeyedRun.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <memory>

namespace {

// Lets the pool's work end and the deliveries it posted reach the event loop.
void settle()
{
    // The wait comes first because work posts its delivery as it ends; events processed earlier
    // could miss it. Several passes give events posted during one pass their turn.
    QThreadPool::globalInstance()->waitForDone();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class TestKeyedRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void supersededRunNeverOverwrites()
    {
        QObject owner;
        QStringList delivered;
        KeyedRun<QString> run(&owner, [&](const QString &result) { delivered.append(result); });
        // It starts with no permits, so the old work blocks until release(). The work shares
        // ownership, which keeps the semaphore alive however long the thread needs it.
        auto gate = std::make_shared<QSemaphore>();
        QVERIFY(run.run(QStringLiteral("old"), [gate] {
            gate->acquire();
            return QStringLiteral("old result");
        }));
        QVERIFY(run.run(QStringLiteral("new"), [] { return QStringLiteral("new result"); }));
        QTRY_COMPARE(delivered, QStringList{QStringLiteral("new result")});
        QVERIFY(!run.isRunning());
        gate->release();
        settle();
        QCOMPARE(delivered, QStringList{QStringLiteral("new result")});
        QCOMPARE(run.result(), std::optional<QString>(QStringLiteral("new result")));
    }

    void neverDeliversInsideRun()
    {
        // A view starts its run in its constructor and sets up the rest after: work that
        // ends before run() returns must still arrive through the event loop.
        QObject owner;
        int delivered = 0;
        KeyedRun<int> run(&owner, [&](int) { ++delivered; });
        // Whether work ends before run() returns is a matter of timing, so many rounds are needed
        // to meet that case. A new key in each round makes run() accept it.
        for (int i = 0; i < 2000; ++i) {
            const int before = delivered;
            QVERIFY(run.run(QString::number(i), [i] { return i; }));
            QCOMPARE(delivered, before);
            if (i % 50 == 0)
                settle();
        }
        settle();
        QCOMPARE(run.result(), std::optional<int>(1999));
    }

    void sameKeyDoesNotRerun()
    {
        QObject owner;
        // Atomic because pool threads raise it while the test thread reads it.
        std::atomic<int> runs = 0;
        int delivered = 0;
        KeyedRun<int> run(&owner, [&](int) { ++delivered; });
        QVERIFY(run.run(QStringLiteral("a"), [&runs] { return ++runs; }));
        // Refused without waiting for the first call, so it makes no difference whether that work
        // is still running or done.
        QVERIFY(!run.run(QStringLiteral("a"), [&runs] { return ++runs; }));
        settle();
        QCOMPARE(runs.load(), 1);
        QCOMPARE(delivered, 1);
        // Drops the remembered key, so the same "a" is worked and delivered a second time.
        run.invalidate();
        QVERIFY(run.run(QStringLiteral("a"), [&runs] { return ++runs; }));
        settle();
        QCOMPARE(delivered, 2);
    }

    void previousResultStaysWhileANewRunWorks()
    {
        QObject owner;
        KeyedRun<int> run(&owner, [](int) {});
        run.run(QStringLiteral("1"), [] { return 1; });
        settle();
        auto gate = std::make_shared<QSemaphore>();
        run.run(QStringLiteral("2"), [gate] {
            gate->acquire();
            return 2;
        });
        // Gives a premature delivery the chance to show itself before the old result is checked.
        QCoreApplication::processEvents();
        QVERIFY(run.isRunning());
        QCOMPARE(run.result(), std::optional<int>(1));
        gate->release();
        QTRY_COMPARE(run.result(), std::optional<int>(2));
    }

    void nothingReachesAGoneOwner()
    {
        bool delivered = false;
        auto gate = std::make_shared<QSemaphore>();
        {
            auto owner = std::make_unique<QObject>();
            KeyedRun<int> run(owner.get(), [&](int) { delivered = true; });
            run.run(QStringLiteral("k"), [gate] {
                gate->acquire();
                return 1;
            });
            // The owner goes while the work is blocked and the run still exists, so the result is
            // ready after its receiver has gone.
            owner.reset();
            gate->release();
            settle();
            QVERIFY(!delivered);
        }
        // The run itself gone before its work ends.
        auto owner = std::make_unique<QObject>();
        {
            // Here the owner stays and the run leaves its scope first. The gate opens after that,
            // so a destructor that waited for the work would hang.
            KeyedRun<int> run(owner.get(), [&](int) { delivered = true; });
            run.run(QStringLiteral("k"), [gate] {
                gate->acquire();
                return 1;
            });
        }
        gate->release();
        settle();
        QVERIFY(!delivered);
    }
};

QTEST_GUILESS_MAIN(TestKeyedRun)
#include "tst_KeyedRun.moc"
