/*
 * Checks the runs of days and weeks that stay within budget, against ledgers whose totals sit on
 * or just past a limit. Most tests add lines to a small base ledger, call streaks() with a
 * snapshot made by limits(), and pick the daily or weekly entry with find(). The daily budget is
 * the sum of the limits spread over the days of the month; the weekly check uses the monthly limit
 * divided by 4.33. The last test feeds live settings through the other overload of streaks().
 */
#include "AnalysisTesting.h"

#include "analysis/SpendingAlertSettings.h"
#include "analysis/SpendingStreakService.h"
#include "core/SettingsStore.h"

#include <QTemporaryDir>
#include <QTest>

using namespace analysistesting;
using C = TransactionCategory;

namespace {

// Only the limits are set; the rest of the snapshot keeps its defaults.
AlertSettingsSnapshot limits(const QHash<C, Decimal> &values)
{
    AlertSettingsSnapshot snapshot;
    snapshot.limits = values;
    return snapshot;
}

// The pointer refers into `result`, so the result must be a named variable that outlives it. It is
// null when no streak of that type exists, so callers check it before use.
const SpendingStreak *find(const SpendingStreakResult &result, StreakType type)
{
    for (const SpendingStreak &s : result.streaks) {
        if (s.type == type)
            return &s;
    }
    return nullptr;
}

// A March with the spring clock change (the 29th in Brussels); the ledger starts on
// Sunday the 1st, so the weeks begin on Monday 23 February.
const QDateTime kReference = at(2026, 3, 31, 18);
// This line fixes where counting starts: the daily run can reach 31 days, 1 to 31 March, and the
// weekly run six weeks, with Mondays on 23 February and 2, 9, 16, 23 and 30 March.
const Transaction kFirst = make(at(2026, 3, 1, 9), "-5", QStringLiteral("Market"), C::groceries);

} // namespace

class TestSpendingStreakService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void history_data()
    {
        QTest::addColumn<QDateTime>("earliest");
        QTest::addColumn<bool>("enough");
        // Seven calendar days over the clock change are 167 hours.
        QTest::newRow("seven days") << at(2026, 3, 24, 18) << true;
        QTest::newRow("a minute short") << at(2026, 3, 24, 18, 1) << false;
        QTest::newRow("six days") << at(2026, 3, 25, 9) << false;
    }
    void history()
    {
        QFETCH(QDateTime, earliest);
        QFETCH(bool, enough);
        // The single line is income: the ledger's age counts from any line, not just from
        // spending. With no spending at all, both streaks are still reported.
        const QList<Transaction> ledger{make(earliest, "1", QStringLiteral("Employer"), C::salary)};
        const SpendingStreakResult result =
            SpendingStreakService::streaks(ledger, limits({{C::groceries, dec("310")}}), kReference);
        QCOMPARE(result.hasEnoughData, enough);
        QCOMPARE(result.streaks.size(), enough ? 2 : 0);
        // An empty ledger has no first date, so it never has enough data, whatever the limits are.
        QVERIFY(!SpendingStreakService::streaks({}, limits({{C::groceries, dec("310")}}), kReference).hasEnoughData);
    }

    void daily_data()
    {
        QTest::addColumn<QList<Transaction>>("extra");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("best");
        QTest::addColumn<bool>("active");
        const auto groceries = [](const QDateTime &d, const char *a) { return make(d, a, QStringLiteral("Market"), C::groceries); };
        QTest::newRow("all within") << QList<Transaction>{} << 31 << 31 << true;
        // The 10th reaches 5 + 5 = 10, equal to the budget, and still passes.
        QTest::newRow("the daily budget exactly") << QList<Transaction>{groceries(at(2026, 3, 10), "-5")} << 31 << 31 << true;
        // The 10th goes over, which splits the month into a run of 9 days and one of 21, from the
        // 11th to the 31st. The later run is both the current and the best one.
        QTest::newRow("a cent more") << QList<Transaction>{groceries(at(2026, 3, 10), "-10.01")} << 21 << 21 << true;
        // Today counts at once: going over on the 31st ends the current run, while the days from
        // the 11th to the 30th remain as the best, 20.
        QTest::newRow("over today") << QList<Transaction>{groceries(at(2026, 3, 10), "-10.01"), groceries(at(2026, 3, 31, 7), "-11")}
                                    << 0 << 20 << false;
        // The line at 00:30 belongs to the 30th, leaving 29 good days before it and one after.
        // Placed on the 29th it would give 28 and 2.
        QTest::newRow("over after the clock change's midnight")
            << QList<Transaction>{groceries(at(2026, 3, 30, 0, 30), "-11")} << 1 << 29 << true;
        QTest::newRow("income, transfer, goal-linked")
            << QList<Transaction>{make(at(2026, 3, 10), "500", QStringLiteral("Employer"), C::salary),
                                  make(at(2026, 3, 11), "-500", QStringLiteral("Own account"), C::transfers),
                                  make(Line{at(2026, 3, 12), dec("-500"), QStringLiteral("Goal"), C::shopping,
                                            std::nullopt, false, QUuid::createUuid()})}
            << 31 << 31 << true;
        // Spending without a category counts against the daily budget, unlike in the weekly check.
        QTest::newRow("uncategorised counts") << QList<Transaction>{make(at(2026, 3, 10), "-80", QStringLiteral("Shop"))}
                                              << 21 << 21 << true;
    }
    // 310 over 31 days: 10 a day; the 1st and the 10th hold 5 each before a row adds its lines.
    void daily()
    {
        QFETCH(QList<Transaction>, extra);
        QFETCH(int, current);
        QFETCH(int, best);
        QFETCH(bool, active);
        QList<Transaction> ledger{kFirst, make(at(2026, 3, 10, 8), "-5", QStringLiteral("Bakery"), C::groceries)};
        ledger += extra;
        // The limits of 200 and 110 are added up into one budget, so groceries may use the share
        // set for pets.
        const SpendingStreakResult result =
            SpendingStreakService::streaks(ledger, limits({{C::groceries, dec("200")}, {C::pets, dec("110")}}), kReference);
        const SpendingStreak *daily = find(result, StreakType::daily);
        QVERIFY(daily);
        QCOMPARE(daily->currentStreak, current);
        QCOMPARE(daily->bestStreak, best);
        QCOMPARE(daily->isActive, active);
        QCOMPARE(daily->iconName, QStringLiteral("flame.fill"));
        QCOMPARE(result.bestDailyStreak(), best);
        // The daily streak comes first in the list, and callers that take the first entry depend
        // on that order.
        QCOMPARE(result.streaks.first().type, StreakType::daily);
    }

    void dailyBudgetIsExact()
    {
        // June: 310 / 30 = 10.333..., not cut to 10.33.
        const QList<Transaction> ledger{make(at(2026, 6, 1), "-10.3333", QStringLiteral("Market"), C::groceries),
                                        make(at(2026, 6, 2), "-10.3334", QStringLiteral("Market"), C::groceries)};
        // The second line is over 310/30 by less than a hundredth of a cent and still breaks the
        // run, so only 3 to 9 June count: 7 days. Had it passed, the run would be 9.
        const SpendingStreakResult result =
            SpendingStreakService::streaks(ledger, limits({{C::groceries, dec("310")}}), at(2026, 6, 9));
        const SpendingStreak *daily = find(result, StreakType::daily);
        QVERIFY(daily);
        QCOMPARE(daily->currentStreak, 7);
        QCOMPARE(daily->bestStreak, 7);
    }

    void weekly_data()
    {
        QTest::addColumn<QList<Transaction>>("extra");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("best");
        QTest::addColumn<bool>("active");
        const auto groceries = [](const QDateTime &d, const char *a) { return make(d, a, QStringLiteral("Market"), C::groceries); };
        QTest::newRow("100 in a week") << QList<Transaction>{groceries(at(2026, 3, 17), "-95")} << 6 << 6 << true;
        // The week of 16 March reaches 100.01 and fails. Three good weeks lie before it and two
        // after, so here the best run is not the current one.
        QTest::newRow("a cent more") << QList<Transaction>{groceries(at(2026, 3, 17), "-95.01")} << 2 << 3 << true;
        // The unfinished week is judged on what it holds so far, so the five weeks before it are
        // the best run and the current one is 0.
        QTest::newRow("this week so far") << QList<Transaction>{groceries(at(2026, 3, 31, 7), "-95.01")} << 0 << 5 << false;
        // The lines are one minute apart but fall in two weeks of 65 each. Together in one week
        // they would make 125 and break the run.
        QTest::newRow("the week ends on Sunday night")
            << QList<Transaction>{groceries(at(2026, 3, 22, 23, 59), "-60"), groceries(at(2026, 3, 23, 0, 0), "-60")} << 6 << 6 << true;
        // Weekly, only categories with a limit are checked. Neither the line without a category
        // nor the pets line has one, so 1000 spent in one week changes nothing.
        QTest::newRow("uncategorised and unbudgeted")
            << QList<Transaction>{make(at(2026, 3, 17), "-500", QStringLiteral("Shop")),
                                  make(at(2026, 3, 17), "-500", QStringLiteral("Vet"), C::pets)}
            << 6 << 6 << true;
    }
    void weekly()
    {
        QFETCH(QList<Transaction>, extra);
        QFETCH(int, current);
        QFETCH(int, best);
        QFETCH(bool, active);
        // 433 a month: 100 a week. Every week already holds 5.
        QList<Transaction> ledger{kFirst};
        for (int day : {2, 16, 23, 30})
            ledger.append(make(at(2026, 3, day, 10), "-5", QStringLiteral("Bakery"), C::groceries));
        // Added after the line of the 30th, so the ledger is not in date order and the service
        // must not depend on it being sorted.
        ledger.append(make(at(2026, 3, 9, 10), "-5", QStringLiteral("Bakery"), C::groceries));
        ledger += extra;
        const SpendingStreakResult result =
            SpendingStreakService::streaks(ledger, limits({{C::groceries, dec("433")}}), kReference);
        const SpendingStreak *weekly = find(result, StreakType::weekly);
        QVERIFY(weekly);
        QCOMPARE(weekly->currentStreak, current);
        QCOMPARE(weekly->bestStreak, best);
        QCOMPARE(weekly->isActive, active);
        QCOMPARE(weekly->iconName, QStringLiteral("calendar.badge.checkmark"));
        QCOMPARE(result.bestWeeklyStreak(), best);
    }

    void limitsAbsentOrZero()
    {
        const QList<Transaction> ledger{kFirst, make(at(2026, 3, 20), "-5", QStringLiteral("Cafe"), C::restaurants)};
        const SpendingStreakResult none = SpendingStreakService::streaks(ledger, limits({}), kReference);
        // Without limits the ledger is still old enough; what is absent is a budget to measure
        // against. The best streak then reads as 0.
        QVERIFY(none.hasEnoughData);
        QVERIFY(none.streaks.isEmpty());
        QCOMPARE(none.bestDailyStreak(), 0);

        // No daily budget; the weeks with groceries fail, the others pass.
        const SpendingStreakResult zero = SpendingStreakService::streaks(ledger, limits({{C::groceries, Decimal()}}), kReference);
        // A limit of zero counts as a limit for the weeks but gives no budget to share over days.
        // Only the week of 23 February has groceries, so the five weeks after it pass; the cafe
        // line has no limit and is ignored.
        QCOMPARE(zero.streaks.size(), 1);
        QCOMPARE(zero.streaks.first().type, StreakType::weekly);
        QCOMPARE(zero.streaks.first().currentStreak, 5);
        QCOMPARE(zero.streaks.first().bestStreak, 5);
    }

    void liveSettingsGiveTheSnapshotsResult()
    {
        // Locals are destroyed in reverse order, so the directory outlives the store whose file it
        // holds.
        QTemporaryDir dir;
        SettingsStore store(dir.filePath(QStringLiteral("s.json")));
        SpendingAlertSettings settings(store, QString());
        settings.setBudgetLimit(dec("310"), C::groceries);
        const QList<Transaction> ledger{kFirst, make(at(2026, 3, 10), "-10.01", QStringLiteral("Market"), C::groceries)};
        const SpendingStreakResult live = SpendingStreakService::streaks(ledger, settings, kReference);
        QCOMPARE(live.streaks.size(), 2);
        // 310 over 31 days allows 10, and 10.01 on the 10th goes over it, so the run is 11 to 31
        // March, as it would be with a snapshot.
        QCOMPARE(live.streaks.first().currentStreak, 21);
        QCOMPARE(live.bestDailyStreak(), 21);
    }
};

// No GUI is started, so the tests also run on a machine without a display.
QTEST_GUILESS_MAIN(TestSpendingStreakService)
#include "tst_SpendingStreakService.moc"
