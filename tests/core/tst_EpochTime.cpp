#include "core/EpochTime.h"

#include <QTest>
#include <QTimeZone>

#include <ctime>

// Runs in the process zone (Brussels, or the second zone of the run).
class TestEpochTime : public QObject
{
    Q_OBJECT

    // Every quarter of an hour of a year, as local values made from the instant (they
    // carry which of two equal wall times they are) and from the wall clock alone (a
    // time the clocks skip included): the same number as Qt's own conversion.
    static void compareOverYear(int year)
    {
        const qint64 from = QDateTime(QDate(year, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        const qint64 to = QDateTime(QDate(year + 1, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        for (qint64 utc = from; utc < to; utc += 15 * 60 * 1000) {
            const QDateTime instant = QDateTime::fromMSecsSinceEpoch(utc, Qt::LocalTime);
            QCOMPARE(EpochTime::msecs(instant), utc);
            const QDateTime wall(instant.date(), instant.time().addSecs(7 * 60));
            QCOMPARE(EpochTime::msecs(wall), wall.toMSecsSinceEpoch());
        }
    }

private Q_SLOTS:
    void localValuesGiveQtsInstant_data()
    {
        QTest::addColumn<int>("year");
        QTest::newRow("2024") << 2024;
        QTest::newRow("1975") << 1975;
        QTest::newRow("2061") << 2061;
    }
    void localValuesGiveQtsInstant()
    {
        QFETCH(int, year);
        compareOverYear(year);
    }

    // Values that come back in turn, as a save binds them: each row's date beside the
    // same two moments, more values than a thread keeps, offsets either side of a change.
    void interleavedValuesGiveQtsInstant_data()
    {
        QTest::addColumn<QList<QDateTime>>("values");
        const QDateTime imported(QDate(2025, 3, 14), QTime(9, 15, 2, 123));
        const QDateTime modified(QDate(2025, 3, 14), QTime(9, 15, 7, 456));
        QList<QDateTime> rows;
        for (int day = 0; day < 40; ++day)
            rows << QDateTime(QDate(2025, 3, 1).addDays(day), QTime(0, 0)) << imported << modified;
        QTest::newRow("rows and two moments") << rows;
        QList<QDateTime> many;
        for (int hour = 0; hour < 9; ++hour)
            many << QDateTime(QDate(2025, 6, 2), QTime(hour, 30));
        QTest::newRow("more than kept") << many;
        QTest::newRow("either side of a change")
            << QList<QDateTime>{QDateTime(QDate(2025, 3, 28), QTime(12, 0)), QDateTime(QDate(2025, 4, 1), QTime(12, 0)),
                                QDateTime(QDate(2025, 10, 24), QTime(12, 0)), QDateTime(QDate(2025, 10, 28), QTime(12, 0))};
    }
    void interleavedValuesGiveQtsInstant()
    {
        QFETCH(QList<QDateTime>, values);
        for (int pass = 0; pass < 3; ++pass) {
            for (const QDateTime &value : std::as_const(values))
                QCOMPARE(EpochTime::msecs(value), value.toMSecsSinceEpoch());
        }
    }

    void otherValuesAsQtGivesThem_data()
    {
        QTest::addColumn<QDateTime>("value");
        const QDate day(2024, 10, 27);
        QTest::newRow("UTC") << QDateTime(day, QTime(2, 30), Qt::UTC);
        QTest::newRow("offset") << QDateTime(day, QTime(2, 30), Qt::OffsetFromUTC, 3600);
        QTest::newRow("zone") << QDateTime(day, QTime(2, 30), QTimeZone("Europe/Brussels"));
        QTest::newRow("invalid") << QDateTime();
        QTest::newRow("first day") << QDateTime(QDate(1, 1, 1), QTime(12, 0));
    }
    void otherValuesAsQtGivesThem()
    {
        QFETCH(QDateTime, value);
        QCOMPARE(EpochTime::msecs(value), value.toMSecsSinceEpoch());
    }

    // Without TZ the C library takes the system's zone file; so does the cached zone.
    void sameWithoutTZ()
    {
        const QByteArray saved = qgetenv("TZ");
        qunsetenv("TZ");
        tzset();
        compareOverYear(2024);
        qputenv("TZ", saved);
        tzset();
    }
};

QTEST_GUILESS_MAIN(TestEpochTime)
#include "tst_EpochTime.moc"
