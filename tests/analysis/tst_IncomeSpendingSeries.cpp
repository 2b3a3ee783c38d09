/*
 * Checks how transactions are spread over day, week or month buckets with an income and a spending
 * total each. One test covers the choice of the unit from the length of the range; the others pass
 * a unit themselves and look at the empty buckets first, then at which lines count, and at the
 * sums. Buckets are laid out from the unit that holds the lower bound and exist without any line,
 * so their number depends on the range alone. The last two tests cover days on which the local
 * clock changes.
 */
#include "AnalysisTesting.h"
#include "DateTesting.h"

#include "analysis/IncomeSpendingSeries.h"

#include <QTest>

using namespace analysistesting;
using C = TransactionCategory;
using Unit = CalendarDates::Component;

namespace {

// Used for the bucketing as well as for the checks, so both sides agree on where a day starts.
const QTimeZone zone = QTimeZone::systemTimeZone();

// Without an account nothing is filtered: lines of any account, and lines without one, count.
QList<IncomeSpendingSeries::Bucket> series(const QList<Transaction> &lines, const QDateTime &lower,
                                           const QDateTime &upper, Unit unit,
                                           const std::optional<QUuid> &account = std::nullopt)
{
    return IncomeSpendingSeries::buckets(lines, lower, upper, unit, account, zone);
}

} // namespace

class TestIncomeSpendingSeries : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Ranges of up to 62 whole days use days, 63 to 189 use weeks and 190 or more use months. The
    // rows sit on both sides of each limit.
    void bucketSize_data()
    {
        QTest::addColumn<QDateTime>("lower");
        QTest::addColumn<QDateTime>("upper");
        QTest::addColumn<int>("unit");
        const QDateTime from = at(2025, 3, 3, 10);  // the span crosses the March clock change
        const auto on = [&](int days) { return *CalendarDates::adding(from, Unit::day, days, zone); };
        QTest::newRow("62 days") << from << on(62) << int(Unit::day);
        QTest::newRow("63 days less a minute") << from << on(63).addSecs(-60) << int(Unit::day);
        // These are calendar days. In a zone that moves its clocks forward in March they last 63 *
        // 24 - 1 hours, so a count from elapsed hours would find 62 whole days and choose days
        // instead of weeks.
        QTest::newRow("63 days") << from << on(63) << int(Unit::weekOfYear);
        QTest::newRow("189 days") << from << on(189) << int(Unit::weekOfYear);
        QTest::newRow("190 days") << from << on(190) << int(Unit::month);
        QTest::newRow("one month") << from << at(2025, 4, 3, 10) << int(Unit::day);
        // Invalid bounds fall back to days.
        QTest::newRow("no dates") << QDateTime() << QDateTime() << int(Unit::day);
    }
    void bucketSize()
    {
        QFETCH(QDateTime, lower);
        QFETCH(QDateTime, upper);
        QFETCH(int, unit);
        QCOMPARE(int(IncomeSpendingSeries::bucketComponent(lower, upper, zone)), unit);
    }

    // Empty ledgers: the buckets alone, pre-filled from the unit holding the lower bound.
    void prefilled_data()
    {
        QTest::addColumn<QDateTime>("lower");
        QTest::addColumn<QDateTime>("upper");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QDate>("firstDay");
        QTest::addColumn<int>("count");
        QTest::newRow("ten days") << at(2025, 12, 1, 0) << at(2025, 12, 10, 23, 59) << int(Unit::day)
                                  << QDate(2025, 12, 1) << 10;
        // The first bucket opens on Monday 3 March, before the lower bound; the eleventh opens on
        // 12 May and holds the upper bound.
        QTest::newRow("weeks from a Wednesday") << at(2025, 3, 5) << at(2025, 5, 14) << int(Unit::weekOfYear)
                                                << QDate(2025, 3, 3) << 11;
        // The upper bound on 1 December is enough to open the twelfth bucket.
        QTest::newRow("months from mid-January") << at(2025, 1, 15) << at(2025, 12, 1) << int(Unit::month)
                                                 << QDate(2025, 1, 1) << 12;
        // Equal bounds still give the one day that holds them.
        QTest::newRow("one instant") << at(2025, 3, 30, 3) << at(2025, 3, 30, 3) << int(Unit::day)
                                     << QDate(2025, 3, 30) << 1;
        // An upper bound before the lower one gives no buckets, so the loop does not run and the
        // first day is not compared.
        QTest::newRow("reversed") << at(2025, 3, 10) << at(2025, 3, 1) << int(Unit::day) << QDate() << 0;
    }
    void prefilled()
    {
        QFETCH(QDateTime, lower);
        QFETCH(QDateTime, upper);
        QFETCH(int, unit);
        QFETCH(QDate, firstDay);
        QFETCH(int, count);
        const QList<IncomeSpendingSeries::Bucket> buckets = series({}, lower, upper, Unit(unit));
        QCOMPARE(buckets.size(), count);
        for (qsizetype i = 0; i < buckets.size(); ++i) {
            // The start is read in the local zone, because the same instant is in general not
            // midnight in UTC.
            const QDateTime local = buckets[i].date.toTimeZone(zone);
            QCOMPARE(local.time(), QTime(0, 0));
            QCOMPARE(buckets[i].income, Decimal());
            QCOMPARE(buckets[i].spending, Decimal());
            if (i == 0)
                QCOMPARE(local.date(), firstDay);
            else
                QVERIFY(buckets[i - 1].date < buckets[i].date);
        }
    }

    // One line against the weeks of 3, 10 and 17 March 2025 (a range from Wednesday 5 to
    // Wednesday 19 March).
    void counting_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("category");  // -1: none
        QTest::addColumn<bool>("goal");
        QTest::addColumn<int>("bucket");    // -1: counted nowhere
        QTest::addColumn<QString>("income");
        QTest::addColumn<QString>("spending");
        // Shared by two columns: as a category it means uncategorised, as a bucket that the line
        // is counted nowhere.
        const int none = -1;
        // The range starts on Wednesday, yet this line counts: the whole first week is open to
        // lines, not just the part after the lower bound.
        QTest::newRow("Monday before the lower bound") << at(2025, 3, 3, 0) << "-10" << int(C::groceries) << false << 0 << "0" << "10";
        // Unlike in the ranking per category, an expense without a category is spending here.
        QTest::newRow("uncategorised expense") << at(2025, 3, 12) << "-10.50" << none << false << 1 << "0" << "10.50";
        QTest::newRow("refund is income") << at(2025, 3, 12) << "15" << int(C::refunds) << false << 1 << "15" << "0";
        QTest::newRow("uncategorised income") << at(2025, 3, 12) << "20" << none << false << 1 << "20" << "0";
        // A negative amount in an income category is left out on both sides: it neither lowers
        // income nor adds to spending.
        QTest::newRow("negative salary") << at(2025, 3, 12) << "-10" << int(C::salary) << false << none << "0" << "0";
        QTest::newRow("goal-linked expense") << at(2025, 3, 12) << "-10" << int(C::groceries) << true << none << "0" << "0";
        QTest::newRow("transfer in") << at(2025, 3, 12) << "50" << int(C::transfers) << false << none << "0" << "0";
        QTest::newRow("savings out") << at(2025, 3, 12) << "-50" << int(C::savings) << false << none << "0" << "0";
        // Sunday 23 March is past the upper bound but still in the week of the 17th. One minute
        // later the next week starts, and the line of the following row is dropped.
        QTest::newRow("last bucket, after the upper bound") << at(2025, 3, 23, 23, 59) << "-5" << int(C::groceries) << false << 2 << "0" << "5";
        QTest::newRow("after the last bucket") << at(2025, 3, 24, 0) << "-5" << int(C::groceries) << false << none << "0" << "0";
        QTest::newRow("before the first bucket") << at(2025, 3, 2, 23, 59) << "-5" << int(C::groceries) << false << none << "0" << "0";
    }
    void counting()
    {
        QFETCH(QDateTime, date);
        QFETCH(QString, amount);
        QFETCH(int, category);
        QFETCH(bool, goal);
        QFETCH(int, bucket);
        QFETCH(QString, income);
        QFETCH(QString, spending);
        Line line{date, *Decimal::parse(amount), QStringLiteral("Shop")};
        if (category >= 0)
            line.category = C(category);
        if (goal)
            line.linkedGoalId = QUuid::createUuid();
        const QList<IncomeSpendingSeries::Bucket> buckets =
            series({make(line)}, at(2025, 3, 5), at(2025, 3, 19), Unit::weekOfYear);
        QCOMPARE(buckets.size(), 3);
        for (qsizetype i = 0; i < buckets.size(); ++i) {
            // With bucket -1 no index matches, so the three buckets have to stay at zero.
            // Otherwise the amount must show up in one bucket and leave the others untouched.
            QCOMPARE(buckets[i].income, i == bucket ? *Decimal::parse(income) : Decimal());
            QCOMPARE(buckets[i].spending, i == bucket ? *Decimal::parse(spending) : Decimal());
        }
    }

    void sumsAndAccount()
    {
        const QUuid mine = QUuid::createUuid();
        // Three expenses on 1 March, from two different accounts and from none, and one salary on
        // 2 March.
        const QList<Transaction> lines = {
            make(at(2025, 3, 1, 9), "-10", QStringLiteral("a"), C::groceries, mine),
            make(at(2025, 3, 1, 18), "-2.5", QStringLiteral("b"), std::nullopt, QUuid::createUuid()),
            make(at(2025, 3, 1, 20), "-1", QStringLiteral("c")),
            make(at(2025, 3, 2, 8), "100", QStringLiteral("d"), C::salary, mine),
        };
        const QList<IncomeSpendingSeries::Bucket> all = series(lines, at(2025, 3, 1), at(2025, 3, 2), Unit::day);
        QCOMPARE(all.size(), 2);
        // 10 + 2.5 + 1 = 13.5. The bucket carries the midnight of its day, although its first line
        // is of 09:00.
        QCOMPARE(all[0], (IncomeSpendingSeries::Bucket{at(2025, 3, 1, 0), Decimal(), dec("13.5")}));
        QCOMPARE(all[1], (IncomeSpendingSeries::Bucket{at(2025, 3, 2, 0), dec("100"), Decimal()}));
        // One account: the other account's line and the line without account drop out.
        const QList<IncomeSpendingSeries::Bucket> one = series(lines, at(2025, 3, 1), at(2025, 3, 2), Unit::day, mine);
        // Of the 13.5 only the 10 of this account is left; both days keep their bucket.
        QCOMPARE(one[0].spending, dec("10"));
        QCOMPARE(one[1].income, dec("100"));
    }

    // Each day of a clock change is one bucket from its own midnight, and a late
    // evening line stays on its day.
    void clockChangeDays_()
    {
        // The underscore in the name of the test matters: a member called clockChangeDays would
        // hide the helper called here.
        const QList<QDate> days = clockChangeDays(2025);
        if (days.isEmpty())
            QSKIP("the zone keeps no daylight-saving time");
        for (const QDate &day : days) {
            const QDateTime late(day, QTime(23, 30), zone);
            const QList<IncomeSpendingSeries::Bucket> buckets =
                series({make(late, "-7", QStringLiteral("x"))}, late.addDays(-2), late.addDays(2), Unit::day);
            // Two days on either side of the clock change make five buckets, with the day itself
            // at index 2.
            QCOMPARE(buckets.size(), 5);
            for (qsizetype i = 0; i < buckets.size(); ++i) {
                // Compared with startOfDay and not with 00:00, since a zone may change its clocks
                // at midnight.
                QCOMPARE(buckets[i].date, CalendarDates::startOfDay(day.addDays(i - 2), zone));
                QCOMPARE(buckets[i].spending, i == 2 ? dec("7") : Decimal());
            }
        }
    }

    // Where the clocks skip midnight the day starts at 01:00; the next day still starts
    // at its own midnight, so a line just after it is counted.
    void skippedMidnight()
    {
        const QTimeZone santiago("America/Santiago");
        const QDate skipped(2024, 9, 8);
        // An invalid zone is ruled out before it is used. The time check then makes sure that the
        // zone data really starts this day at 01:00; without that the test would not exercise the
        // case.
        if (!santiago.isValid() || CalendarDates::startOfDay(skipped, santiago).time() != QTime(1, 0))
            QSKIP("no zone data with a skipped midnight");
        // Stepping one day on from 01:00 would open the bucket of 9 September at 01:00 too, and
        // this line of 00:30 would end up in the day before.
        const QDateTime early(skipped.addDays(1), QTime(0, 30), santiago);
        const QList<IncomeSpendingSeries::Bucket> buckets = IncomeSpendingSeries::buckets(
            {make(early, "-3", QStringLiteral("x"))}, QDateTime(skipped.addDays(-1), QTime(12, 0), santiago), early,
            Unit::day, std::nullopt, santiago);
        // The days 7, 8 and 9 September, the middle one being the day without a midnight.
        QCOMPARE(buckets.size(), 3);
        QCOMPARE(buckets[1].date.toTimeZone(santiago).time(), QTime(1, 0));
        QCOMPARE(buckets[2].date, QDateTime(skipped.addDays(1), QTime(0, 0), santiago));
        QCOMPARE(buckets[2].spending, dec("3"));
    }
};

QTEST_GUILESS_MAIN(TestIncomeSpendingSeries)
#include "tst_IncomeSpendingSeries.moc"
