/*
 * Checks calendar arithmetic where days are not 24 hours long: steps by day, week, month and year,
 * starts of periods, day counts and the local date of an instant. Tables built in the data slots
 * feed the slots of the same name, one run for each row. Rows made with local() follow the process
 * zone, so the same expectations must hold in whichever zone the run uses. Tests that depend on a
 * particular change of the clocks name their zone and skip when its data is missing.
 */
#include "core/CalendarDates.h"

#include <QTest>

using C = CalendarDates::Component;

// Every row runs in the process zone (Brussels, or the second zone of the run).
class TestCalendarDates : public QObject
{
    Q_OBJECT

    QTimeZone zone() const { return QTimeZone::systemTimeZone(); }
    // Inputs and expected values are both built here in the process zone, so a row states
    // wall-clock times and not fixed instants.
    QDateTime local(int y, int m, int d, int h = 0, int min = 0) const
    {
        return QDateTime(QDate(y, m, d), QTime(h, min), zone());
    }

private Q_SLOTS:
    void stepsKeepWallClock_data()
    {
        QTest::addColumn<QDateTime>("from");
        // The component travels as an int and is cast back with C(unit) in the test.
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("count");
        QTest::addColumn<QDateTime>("expected");
        // Across the spring change in Europe and the autumn change in the south.
        QTest::newRow("month over DST") << local(2025, 3, 3, 10) << int(C::month) << 1 << local(2025, 4, 3, 10);
        // In Brussels these two times lie 743 hours apart, not 31 × 24 = 744, so subtracting fixed
        // days would give 09:00.
        QTest::newRow("month back over DST") << local(2025, 4, 3, 10) << int(C::month) << -1 << local(2025, 3, 3, 10);
        QTest::newRow("week over DST") << local(2025, 3, 27, 8, 30) << int(C::weekOfYear) << 1
                                       << local(2025, 4, 3, 8, 30);
        QTest::newRow("two weeks over autumn") << local(2025, 10, 20, 23) << int(C::weekOfYear) << 2
                                               << local(2025, 11, 3, 23);
        // The day is cut to the length of the target month: February 2025 has no 31st, so the step
        // ends on the 28th and does not spill into March.
        QTest::newRow("31 January") << local(2025, 1, 31, 9) << int(C::month) << 1 << local(2025, 2, 28, 9);
        QTest::newRow("leap day plus a year") << local(2024, 2, 29, 9) << int(C::year) << 1 << local(2025, 2, 28, 9);
        // A quarter is three months; 30 November runs into the following year and is cut to 28
        // February.
        QTest::newRow("quarter") << local(2024, 11, 30, 9) << int(C::month) << 3 << local(2025, 2, 28, 9);
        QTest::newRow("day over DST") << local(2025, 3, 29, 12) << int(C::day) << 1 << local(2025, 3, 30, 12);
    }
    void stepsKeepWallClock()
    {
        QFETCH(QDateTime, from);
        QFETCH(int, unit);
        QFETCH(int, count);
        QFETCH(QDateTime, expected);
        const std::optional<QDateTime> result = CalendarDates::adding(from, C(unit), count, zone());
        QVERIFY(result);
        // Compares instants, so a right wall-clock reading with a wrong offset would still fail.
        QCOMPARE(result->toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
    }

    void startsOfPeriods()
    {
        const QDateTime t = local(2025, 3, 30, 15);  // a Sunday, the day the clocks go forward in Brussels
        // Going back 15 hours from 15:00 would reach 23:00 on the 29th in Brussels, because this
        // day lost an hour before then.
        QCOMPARE(CalendarDates::startOfDay(t, zone()), local(2025, 3, 30));
        // Weeks start on Monday: from Sunday the 30th the start lies six days back, on the 24th.
        QCOMPARE(CalendarDates::startOfWeek(t, zone()), local(2025, 3, 24));
        QCOMPARE(CalendarDates::startOfMonth(t, zone()), local(2025, 3, 1));
        QCOMPARE(CalendarDates::startOfNextMonth(t, zone()), local(2025, 4, 1));
        QCOMPARE(CalendarDates::startOfNextMonth(local(2025, 12, 31, 23), zone()), local(2026, 1, 1));
        // An instant seen from another zone is cut in the given one.
        const QDateTime utc = QDateTime(QDate(2025, 2, 28), QTime(23, 30), QTimeZone::utc());
        const QTimeZone tokyo("Asia/Tokyo");
        // 23:30 UTC on 28 February is already 08:30 on 1 March in Tokyo, so the month is March
        // there.
        QCOMPARE(CalendarDates::startOfMonth(utc, tokyo), QDateTime(QDate(2025, 3, 1), QTime(0, 0), tokyo));
        QVERIFY(CalendarDates::isSameMonth(utc, QDateTime(QDate(2025, 3, 20), QTime(0, 0), tokyo), tokyo));
        // The same month number in another year does not match.
        QVERIFY(!CalendarDates::isSameMonth(local(2025, 3, 3), local(2024, 3, 3), zone()));
    }

    // A step onto a wall-clock time that the clocks skip lands after the gap, as the
    // clocks did, instead of giving nothing.
    void stepIntoSkippedTime_data()
    {
        QTest::addColumn<QString>("zoneId");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");  // local ISO text
        const QTimeZone brussels("Europe/Brussels");
        const QTimeZone santiago("America/Santiago");
        // 28 February plus 30 days is 30 March, when Brussels jumps from 02:00 to 03:00; 02:30
        // moves on by the missing hour to 03:30.
        QTest::newRow("30 days on at 02:30") << "Europe/Brussels" << QDateTime(QDate(2025, 2, 28), QTime(2, 30), brussels)
                                          << int(C::day) << 30 << "2025-03-30T03:30:00";
        QTest::newRow("weekly at 02:00") << "Europe/Brussels" << QDateTime(QDate(2025, 3, 23), QTime(2, 0), brussels)
                                         << int(C::weekOfYear) << 1 << "2025-03-30T03:00:00";
        // Here the gap swallows midnight itself, so the day begins at 01:00.
        QTest::newRow("skipped midnight") << "America/Santiago" << QDateTime(QDate(2024, 9, 7), QTime(0, 0), santiago)
                                          << int(C::day) << 1 << "2024-09-08T01:00:00";
    }
    void stepIntoSkippedTime()
    {
        QFETCH(QString, zoneId);
        QFETCH(QDateTime, from);
        QFETCH(int, unit);
        QFETCH(int, count);
        QFETCH(QString, expected);
        const QTimeZone explicitZone(zoneId.toUtf8());
        // The start time was built in the data slot with the same zone, so missing zone data can
        // show in either value.
        if (!explicitZone.isValid() || !from.isValid())
            QSKIP("no zone data");
        const std::optional<QDateTime> result = CalendarDates::adding(from, C(unit), count, explicitZone);
        QVERIFY(result);
        // The first 19 characters are the date and time down to seconds; the cut drops the UTC
        // offset that follows.
        QCOMPARE(result->toTimeZone(explicitZone).toString(Qt::ISODate).left(19), expected);
    }

    void midnightThatComesTwice()
    {
        // Havana went back from 01:00 to 00:00 on 6 November 2011: the day began at the first 00:00.
        const QTimeZone havana("America/Havana");
        if (!havana.isValid())
            QSKIP("no Havana zone data");
        const QDateTime start = CalendarDates::startOfDay(QDate(2011, 11, 6), havana);
        QCOMPARE(start.time(), QTime(0, 0));
        // Both midnights read 00:00, so the time alone cannot tell them apart. One second before
        // the first is still 5 November; one second before the second would be 00:59:59 on the
        // 6th.
        QCOMPARE(start.addSecs(-1).date(), QDate(2011, 11, 5));
    }

    void dayCounts_data()
    {
        QTest::addColumn<QDateTime>("a");
        QTest::addColumn<QDateTime>("b");
        QTest::addColumn<qint64>("dayStarts");
        QTest::addColumn<qint64>("elapsed");
        // Only 47 hours pass in Brussels, yet the same wall-clock time two dates later counts as
        // two full days.
        QTest::newRow("over DST, same time") << local(2025, 3, 29, 10) << local(2025, 3, 31, 10) << qint64(2) << qint64(2);
        // The two counts part here: seven midnights are crossed, but the seventh day is a minute
        // from complete.
        QTest::newRow("one minute short") << local(2025, 3, 3, 10) << local(2025, 3, 10, 9, 59) << qint64(7) << qint64(6);
        QTest::newRow("late to early") << local(2025, 3, 3, 23, 59) << local(2025, 3, 4, 0, 1) << qint64(1) << qint64(0);
        // Negative spans round towards zero: six days and 23 hours back gives -6, while the dates
        // differ by -7.
        QTest::newRow("backwards") << local(2025, 3, 10, 9) << local(2025, 3, 3, 10) << qint64(-7) << qint64(-6);
        QTest::newRow("a month over DST") << local(2025, 3, 3, 10) << local(2025, 4, 3, 10) << qint64(31) << qint64(31);
    }
    void dayCounts()
    {
        QFETCH(QDateTime, a);
        QFETCH(QDateTime, b);
        QFETCH(qint64, dayStarts);
        QFETCH(qint64, elapsed);
        QCOMPARE(CalendarDates::daysBetweenDayStarts(a, b, zone()), dayStarts);
        QCOMPARE(CalendarDates::elapsedDays(a, b, zone()), elapsed);
    }

    void localDateAgreesWithTheZone_data()
    {
        QTest::addColumn<QByteArray>("zoneId");
        QTest::newRow("Brussels") << QByteArray("Europe/Brussels");
        QTest::newRow("Los Angeles") << QByteArray("America/Los_Angeles");
        QTest::newRow("Lord Howe, half-hour shift") << QByteArray("Australia/Lord_Howe");
        QTest::newRow("Kolkata, no shifts") << QByteArray("Asia/Kolkata");
        QTest::newRow("UTC") << QByteArray("UTC");
    }
    void localDateAgreesWithTheZone()
    {
        // The day must be the zone's own answer for every instant, also on and next to
        // each change of the clocks and before 1970; the second pass is served from
        // what the first one learnt.
        QFETCH(QByteArray, zoneId);
        const QTimeZone zone(zoneId);
        if (!zone.isValid())
            QSKIP("no data for this zone");
        const QDateTime from(QDate(1965, 1, 1), QTime(0, 0), Qt::UTC);
        const QDateTime to(QDate(2040, 1, 1), QTime(0, 0), Qt::UTC);
        QList<QDateTime> instants;
        // The step of 37 hours and 17 seconds shifts the time of day at each turn, so the samples
        // do not settle on the same few hours.
        for (QDateTime t = from; t < to; t = t.addSecs(37 * 3600 + 17))
            instants.append(t);
        for (const QTimeZone::OffsetData &change : zone.transitions(from, to)) {
            // Probes the change itself, a millisecond on either side, and points about an hour
            // away. These come after the walk to 2040, so the lookups also jump back in time.
            for (qint64 ms : {-3600001LL, -1LL, 0LL, 1LL, 3599999LL})
                instants.append(change.atUtc.addMSecs(ms));
        }
        for (int pass = 0; pass < 2; ++pass) {
            for (const QDateTime &instant : instants) {
                const QDate expected = instant.toTimeZone(zone).date();
                // A plain comparison, so that the failure message can name the instant and the
                // zone; the first mismatch ends the row.
                if (CalendarDates::localDate(instant, zone) != expected)
                    QFAIL(qPrintable(QStringLiteral("%1 in %2: %3, expected %4")
                                         .arg(instant.toString(Qt::ISODateWithMs), QString::fromLatin1(zoneId),
                                              CalendarDates::localDate(instant, zone).toString(Qt::ISODate),
                                              expected.toString(Qt::ISODate))));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestCalendarDates)
#include "tst_CalendarDates.moc"
