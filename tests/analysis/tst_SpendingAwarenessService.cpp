/*
 * Checks the weekly nudges, which point out categories where this week's spending is far above the
 * average of the four weeks before, and the week keys that label the results. Ledgers are built
 * around a fixed reference time, with past weeks addressed by index, nearest first. The service
 * gets the ledger and that time, and returns the nudges, the week key and whether there was enough
 * history.
 */
#include "AnalysisTesting.h"

#include "analysis/SpendingAwarenessService.h"

#include <QTest>

using namespace analysistesting;
using C = TransactionCategory;

namespace {

// Thursday of week 7 of 2026; the previous weeks start on 2 February, 26, 19 and 12 January.
const QDateTime kReference = at(2026, 2, 12, 18);
// Index k is k + 1 weeks before the week of kReference, so the two constants have to be changed
// together.
const QList<QDate> kPreviousMondays{QDate(2026, 2, 2), QDate(2026, 1, 26), QDate(2026, 1, 19), QDate(2026, 1, 12)};

// The day counts from Monday, so the default 2 is a Wednesday and 4 a Friday. k must be 0 to 3.
QDateTime inWeek(int k, int day = 2, int hour = 12)
{
    return QDateTime(kPreviousMondays.at(k).addDays(day), QTime(hour, 0), QTimeZone::systemTimeZone());
}

} // namespace

class TestSpendingAwarenessService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nudge_data()
    {
        QTest::addColumn<QString>("groceriesBefore");  // per previous week, nearest first; "-" none
        QTest::addColumn<QString>("otherWeeks");       // weeks with other spending
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("average");          // "" no nudge
        QTest::addColumn<bool>("enough");
        // A nudge needs both at least twice the average and at least 15 more, and 30 against 15
        // meets each exactly. The next three rows miss one or both: 29.99 misses both, 12 against
        // 5 is 7 more, and 55 against 40 is under twice.
        QTest::newRow("twice and 15 more") << "15,15,15,15" << "" << "30" << "15" << true;
        QTest::newRow("a cent short") << "15,15,15,15" << "" << "29.99" << "" << true;
        QTest::newRow("twice, 7 more") << "5,5,5,5" << "" << "12" << "" << true;
        QTest::newRow("15 more, not twice") << "40,40,40,40" << "" << "55" << "" << true;
        // The average is taken over weeks with any spending, not over four and not over those with
        // groceries. Weeks 1 and 2 have other spending and week 3 has none, so 60 / 3 = 20, and 40
        // is exactly twice that.
        QTest::newRow("one week in three") << "60,-,-,-" << "12" << "40" << "20" << true;
        // Two weeks with spending are too few, however large the jump; the row above shows that
        // three will do.
        QTest::newRow("two weeks of history") << "60,60,-,-" << "" << "500" << "" << false;
        // Other spending in weeks 0, 1 and 2 makes the history long enough, but groceries itself
        // has no average to compare with.
        QTest::newRow("nothing before") << "-,-,-,-" << "012" << "500" << "" << true;
    }
    void nudge()
    {
        QFETCH(QString, groceriesBefore);
        QFETCH(QString, otherWeeks);
        QFETCH(QString, current);
        QFETCH(QString, average);
        QFETCH(bool, enough);
        QList<Transaction> ledger;
        const QStringList before = groceriesBefore.split(u',');
        for (int k = 0; k < before.size(); ++k) {
            if (before.at(k) != u"-")
                ledger.append(make(Line{inWeek(k), -*Decimal::parse(before.at(k)), QStringLiteral("Market"), C::groceries}));
        }
        // Each character is one week index, so "12" means weeks 1 and 2. Restaurants has no
        // spending in the current week and cannot cause a nudge itself.
        for (const QChar week : otherWeeks)
            ledger.append(make(inWeek(week.digitValue(), 4), "-3", QStringLiteral("Cafe"), C::restaurants));
        // Five past midnight on Monday tests that the week starts at midnight.
        ledger.append(make(Line{at(2026, 2, 9, 0, 5), -*Decimal::parse(current), QStringLiteral("Market"), C::groceries}));
        const WeeklyAwarenessResult result = SpendingAwarenessService::weeklyNudges(ledger, kReference);
        QCOMPARE(result.hasEnoughHistory, enough);
        QCOMPARE(result.weekKey, QStringLiteral("2026-W07"));
        QCOMPARE(result.nudges.size(), average.isEmpty() ? 0 : 1);
        if (!average.isEmpty()) {
            const WeeklySpendingNudge &n = result.nudges.first();
            QCOMPARE(n.category, C::groceries);
            QCOMPARE(n.weeklyAverage, *Decimal::parse(average));
            QCOMPARE(n.currentWeekSpending, *Decimal::parse(current));
            QCOMPARE(n.multiplier, (n.currentWeekSpending / n.weeklyAverage).toDouble());
            QCOMPARE(n.weekStart, at(2026, 2, 9, 0, 0));
        }
    }

    void largestTwoExcessesFirst()
    {
        QList<Transaction> ledger;
        for (int k = 0; k < 4; ++k) {
            // Each of the three averages 10 a week, and each passes both conditions below, so what
            // drops shopping is the cap of two.
            for (const C c : {C::groceries, C::restaurants, C::shopping})
                ledger.append(make(inWeek(k), "-10", QStringLiteral("x"), c));
        }
        ledger.append(make(at(2026, 2, 10), "-40", QStringLiteral("x"), C::groceries));   // excess 30
        ledger.append(make(at(2026, 2, 10), "-60", QStringLiteral("x"), C::restaurants)); // excess 50
        ledger.append(make(at(2026, 2, 10), "-30", QStringLiteral("x"), C::shopping));    // excess 20
        // Left out: later this week, uncategorised, income, a transfer, goal-linked.
        ledger.append(make(at(2026, 2, 12, 18, 1), "-900", QStringLiteral("x"), C::shopping));
        ledger.append(make(at(2026, 2, 10), "-900", QStringLiteral("x")));
        ledger.append(make(at(2026, 2, 10), "900", QStringLiteral("x"), C::refunds));
        ledger.append(make(at(2026, 2, 10), "-900", QStringLiteral("x"), C::transfers));
        ledger.append(make(Line{at(2026, 2, 10), dec("-900"), QStringLiteral("x"), C::groceries, std::nullopt, false,
                                QUuid::createUuid()}));
        // Any of the excluded amounts would show: 900 more would put shopping first, and the
        // goal-linked one would lift groceries above 40.
        const WeeklyAwarenessResult result = SpendingAwarenessService::weeklyNudges(ledger, kReference);
        QCOMPARE(result.nudges.size(), 2);
        QCOMPARE(result.nudges.at(0).category, C::restaurants);
        QCOMPARE(result.nudges.at(1).category, C::groceries);
        QCOMPARE(result.nudges.at(1).currentWeekSpending, dec("40"));
    }

    void weekBoundsFollowTheCalendar()
    {
        // Monday after the spring clock change in Brussels: Sunday night belongs to last week.
        const QDateTime reference = at(2026, 3, 30, 0, 30);
        QList<Transaction> ledger;
        // These are the Sundays 29, 22, 15 and 8 March, one in each previous week, so the average
        // is 40 / 4 = 10. In a zone where 29 March has 23 hours, stepping back by 168 hours would
        // move the week starts to Sunday 23:00. Then 22 and 29 March would share a week and the
        // average would be 40 / 3.
        for (int k = 1; k <= 4; ++k)
            ledger.append(make(at(2026, 3, 29 - 7 * (k - 1), 23, 30), "-10", QStringLiteral("x"), C::groceries));
        ledger.append(make(at(2026, 3, 30, 0, 10), "-30", QStringLiteral("x"), C::groceries));
        const WeeklyAwarenessResult result = SpendingAwarenessService::weeklyNudges(ledger, reference);
        QCOMPARE(result.weekKey, QStringLiteral("2026-W14"));
        QCOMPARE(result.nudges.size(), 1);
        QCOMPARE(result.nudges.first().weeklyAverage, dec("10"));
        QCOMPARE(result.nudges.first().currentWeekSpending, dec("30"));
    }

    void weekKeys_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("key");
        QTest::newRow("week 7") << QDate(2026, 2, 12) << "2026-W07";
        // The year in the key is that of the week, which belongs to the year of its Thursday. Here
        // that is 31 December 2026.
        QTest::newRow("New Year's Day in the last week") << QDate(2027, 1, 1) << "2026-W53";
        // The other direction: this Monday's week has its Thursday on 2 January 2025.
        QTest::newRow("December in week 1") << QDate(2024, 12, 30) << "2025-W01";
    }
    void weekKeys()
    {
        QFETCH(QDate, day);
        QFETCH(QString, key);
        QCOMPARE(SpendingAwarenessService::weekKey(day), key);
    }
};

QTEST_GUILESS_MAIN(TestSpendingAwarenessService)
#include "tst_SpendingAwarenessService.moc"
