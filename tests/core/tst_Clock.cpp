/*
 * Checks a process-wide clock that can follow the system, stand still or advance by a set step at
 * each reading. The tests replace that shared clock through static calls or a scoped object and
 * then compare what now() returns. Two of them read it from other threads, to show that steps are
 * handed out one by one and that replacing the clock during a read is allowed.
 */
#include "core/Clock.h"

#include <QTest>
#include <QThread>
#include <QTimeZone>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

class TestClock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test, even one that a failed check ended early, so no replaced clock leaks
    // into the next.
    void cleanup() { Clock::reset(); }

    void systemClockByDefault()
    {
        const QDateTime before = QDateTime::currentDateTime();
        const QDateTime now = Clock::now();
        QVERIFY(now >= before);
        QVERIFY(now <= QDateTime::currentDateTime());
        QCOMPARE(now.timeSpec(), Qt::LocalTime);
    }

    void fixedClockGivesLocalTime()
    {
        // Late on New Year's Eve in UTC: from UTC+1:30 eastwards the local day is already 1
        // January 2027.
        const QDateTime instant(QDate(2026, 12, 31), QTime(22, 30), QTimeZone::utc());
        Clock::setFixed(instant);
        QCOMPARE(Clock::now(), instant);
        QCOMPARE(Clock::now(), instant);
        // Local, so that .date() is the local day whichever zone the test used.
        QCOMPARE(Clock::now().timeSpec(), Qt::LocalTime);
        QCOMPARE(Clock::now().date(), instant.toLocalTime().date());
        Clock::reset();
        QVERIFY(Clock::now().date().year() >= 2024);
    }

    void scopedClockRestores()
    {
        const QDateTime instant(QDate(2000, 1, 1), QTime(12, 0), QTimeZone::utc());
        {
            ScopedFixedClock fixed(instant);
            QCOMPARE(Clock::now(), instant);
        }
        QVERIFY(Clock::now() != instant);
    }

    void steppingClock()
    {
        const QDateTime start(QDate(2026, 3, 29), QTime(0, 0), QTimeZone::utc());
        Clock::setStepping(start, 60 * 60 * 1000);
        // The first reading is the start itself; the step is added from the second one on.
        QCOMPARE(Clock::now(), start);
        QCOMPARE(Clock::now(), start.addSecs(3600));
        QCOMPARE(Clock::now(), start.addSecs(7200));
    }

    void steppingIsThreadSafe()
    {
        // Every call from every thread gets its own step: none is lost or repeated.
        const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());
        Clock::setStepping(start, 1);
        constexpr int threads = 4, calls = 2000;
        // Sized before the threads start, so each appends to its own inner list and needs no lock.
        std::vector<std::vector<qint64>> seen(threads);
        std::vector<std::unique_ptr<QThread>> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back(QThread::create([&seen, t, start] {
                for (int i = 0; i < calls; ++i)
                    seen[t].push_back(start.msecsTo(Clock::now()));
            }));
            workers.back()->start();
        }
        // The lists may be read and the threads destroyed only once all have finished.
        for (auto &w : workers)
            w->wait();
        QSet<qint64> distinct;
        for (const auto &list : seen)
            for (qint64 ms : list)
                distinct.insert(ms);
        // 4 * 2000 distinct offsets rule out a repeat, and a largest of 7999 rules out a skipped
        // step.
        QCOMPARE(distinct.size(), threads * calls);
        QCOMPARE(*std::max_element(distinct.begin(), distinct.end()), qint64(threads * calls - 1));
    }

    void replacingWhileReading()
    {
        std::atomic<bool> stop = false;
        std::unique_ptr<QThread> reader(QThread::create([&stop] {
            while (!stop)
                (void)Clock::now();
        }));
        reader->start();
        for (int i = 0; i < 2000; ++i) {
            const QDateTime instant = QDateTime::fromMSecsSinceEpoch(i, QTimeZone::utc());
            Clock::setFixed(instant);
            QCOMPARE(Clock::now(), instant);
        }
        // Must come before wait(), which would otherwise block for good.
        stop = true;
        reader->wait();
    }
};

QTEST_GUILESS_MAIN(TestClock)
#include "tst_Clock.moc"
