/*
 * Checks how a list of transactions becomes monthly change alerts and budget alerts. The service
 * is called through static functions with the transactions, the settings and a reference time, so
 * no result hangs on the clock. Transactions are summed per category for the month of the
 * reference time, compared with a baseline or a limit, and the alerts that result are sorted and
 * capped. Spending goes in as negative amounts and comes out as positive totals. Most tests use a
 * snapshot built by hand, and the last one goes through the live settings holder.
 */
#include "AnalysisTesting.h"

#include "analysis/SpendingAlertSettings.h"
#include "analysis/SpendingAlertsService.h"
#include "core/SettingsStore.h"

#include <QTemporaryDir>
#include <QTest>

using namespace analysistesting;
using C = TransactionCategory;

namespace {

// The sign belongs to the caller: "-10" is money spent, "20" is money received. The fixed shop
// name plays no part in these tests.
Transaction spend(const QDateTime &date, const char *amount, C category)
{
    return make(date, amount, QStringLiteral("Shop"), category);
}

// Fills in the thresholds because an empty snapshot would report each category as enabled, salary
// included. The periods stay empty, which makes lastMonth the baseline.
AlertSettingsSnapshot defaults()
{
    AlertSettingsSnapshot snapshot;
    snapshot.thresholds = SpendingAlertSettings::defaultThresholds();
    return snapshot;
}

} // namespace

class TestSpendingAlertsService : public QObject
{
    Q_OBJECT

    QTimeZone zone() const { return QTimeZone::systemTimeZone(); }

private Q_SLOTS:
    void whatCountsInAMonth()
    {
        // The linked goal is what keeps this one out of the sum; its category and amount would
        // otherwise count as groceries.
        Line goal{at(2025, 3, 5), dec("-100"), QStringLiteral("Bank"), C::groceries};
        goal.linkedGoalId = QUuid::createUuid();
        // Both edges of March are inside: 10 at the first minute and 5.5 at the last make 15.5.
        // The refund of 20 is skipped and not subtracted.
        const QList<Transaction> list = {
            spend(at(2025, 3, 1, 0, 0), "-10", C::groceries),
            spend(at(2025, 3, 31, 23, 59), "-5.5", C::groceries),
            spend(at(2025, 4, 1, 0, 0), "-1000", C::groceries),       // next month
            spend(at(2024, 3, 10), "-1000", C::groceries),            // a year before
            spend(at(2025, 3, 10), "20", C::groceries),               // a refund
            make(at(2025, 3, 10), "-30", QStringLiteral("Shop")),     // uncategorised
            spend(at(2025, 3, 10), "-40", C::transfers),
            spend(at(2025, 3, 10), "-40", C::savings),
            spend(at(2025, 3, 10), "-40", C::refunds),
            make(goal),
            spend(at(2025, 3, 30, 12), "-7", C::shopping),
        };
        // The reference time just selects the month and does not cut it off: the 7 for shopping
        // comes nine hours after it and still counts.
        const SpendingAlertsService::CategoryAmounts map =
            SpendingAlertsService::categorySpending(list, at(2025, 3, 30, 3), zone());
        // Categories without counted spending are absent from the map; they do not appear with 0.
        QCOMPARE(map.size(), 2);
        QCOMPARE(map.value(C::groceries), dec("15.5"));
        QCOMPARE(map.value(C::shopping), dec("7"));
    }

    void monthlyFigures_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<bool>("alert");
        QTest::addColumn<double>("percent");
        QTest::addColumn<int>("direction");
        // The threshold is inclusive: a change of exactly 50 alerts, while 250 against 210 is a
        // change of 40 and does not. The share is the change over the earlier amount, 50 / 210 or
        // about 0.24.
        QTest::newRow("260 against 210") << "260" << "210" << true << 50.0 / 210.0 << int(SpendingDirection::increase);
        QTest::newRow("250 against 210") << "250" << "210" << false << 0.0 << 0;
        QTest::newRow("150 against 100") << "150" << "100" << true << 0.5 << int(SpendingDirection::increase);
        // With nothing to divide by, the share is set to 1.0.
        QTest::newRow("120 against nothing") << "120" << "0" << true << 1.0 << int(SpendingDirection::increase);
        // A fall alerts as well. The share stays positive, 80 / 80 = 1.0, and the direction alone
        // tells that spending went down.
        QTest::newRow("nothing against 80") << "0" << "80" << true << 1.0 << int(SpendingDirection::decrease);
    }
    void monthlyFigures()
    {
        QFETCH(QString, current);
        QFETCH(QString, previous);
        QFETCH(bool, alert);
        QFETCH(double, percent);
        QFETCH(int, direction);
        QList<Transaction> list;
        // A "0" means no transaction at all. When the earlier month has none for groceries, a
        // small shopping expense takes its place, since without any earlier spending the service
        // would return no alerts.
        if (current != u"0")
            list.append(spend(at(2025, 4, 2), qPrintable(u'-' + current), C::groceries));
        if (previous != u"0")
            list.append(spend(at(2025, 3, 30), qPrintable(u'-' + previous), C::groceries));
        else
            list.append(spend(at(2025, 3, 30), "-1", C::shopping));  // history of some kind
        const MonthlySpendingComparison result =
            SpendingAlertsService::monthlyComparison(list, defaults(), at(2025, 4, 20));
        QCOMPARE(result.currentMonth, at(2025, 4, 1, 0, 0));
        QVERIFY(result.hasEnoughHistory);
        QList<SpendingAlert> groceries;
        // Shopping may be part of the result too, so the groceries alerts are picked out before
        // counting.
        for (const SpendingAlert &a : result.alerts) {
            if (a.category == C::groceries)
                groceries.append(a);
        }
        QCOMPARE(groceries.size(), alert ? 1 : 0);
        // The last two columns of the row without an alert are fillers and are not compared.
        if (!alert)
            return;
        QVERIFY(qAbs(groceries[0].percentageChange - percent) < 1e-12);
        QCOMPARE(int(groceries[0].direction), direction);
        QCOMPARE(groceries[0].comparisonPeriod, ComparisonPeriod::lastMonth);
    }

    void history()
    {
        AlertSettingsSnapshot settings = defaults();
        // Only this month: no history.
        const QList<Transaction> now = {spend(at(2025, 1, 10), "-500", C::groceries)};
        // 500 against nothing would pass the threshold, so the empty list comes from the missing
        // history alone.
        MonthlySpendingComparison r = SpendingAlertsService::monthlyComparison(now, settings, at(2025, 1, 20));
        QVERIFY(!r.hasEnoughHistory);
        QVERIFY(r.alerts.isEmpty());
        // A year before counts as history; in January last month is December of last year.
        QList<Transaction> list = now;
        list.append(spend(at(2024, 1, 10), "-100", C::restaurants));
        r = SpendingAlertsService::monthlyComparison(list, settings, at(2025, 1, 20));
        QVERIFY(r.hasEnoughHistory);
        // The one alert is for groceries. Restaurants compares an empty January 2025 with an empty
        // December 2024; its 100 from January 2024 opens the history but is not its baseline.
        QCOMPARE(r.alerts.size(), 1);
        QCOMPARE(r.alerts[0].comparisonAmount, Decimal(0));  // groceries on lastMonth: December had nothing
        // Now restaurants looks at January 2024 and finds 100 against 0 this month, which adds the
        // second alert.
        settings.effectivePeriods.insert(C::restaurants, ComparisonPeriod::yearOverYear);
        r = SpendingAlertsService::monthlyComparison(list, settings, at(2025, 1, 20));
        QCOMPARE(r.alerts.size(), 2);
        // Half an hour before the new year still belongs to December, so last month has to cross
        // the year boundary. Groceries drops to a change of 20 and restaurants is the alert that
        // remains.
        list.append(spend(at(2024, 12, 31, 23, 30), "-480", C::groceries));
        r = SpendingAlertsService::monthlyComparison(list, settings, at(2025, 1, 20));
        QCOMPARE(r.alerts.size(), 1);  // 500 against 480 stays below 50
        // Switched off: nothing, but enough history.
        settings.alertsEnabled = false;
        // The switch empties the alerts without hiding the other results: the history flag and the
        // month are still filled in.
        r = SpendingAlertsService::monthlyComparison(list, settings, at(2025, 1, 20));
        QVERIFY(r.alerts.isEmpty());
        QVERIFY(r.hasEnoughHistory);
        QCOMPARE(r.currentMonth, at(2025, 1, 1, 0, 0));
    }

    void threeMonthAverage()
    {
        const QList<Transaction> list = {
            spend(at(2025, 3, 10), "-300", C::groceries),
            spend(at(2025, 2, 10), "-20", C::shopping),
            spend(at(2025, 1, 10), "-150", C::groceries),
            spend(at(2025, 3, 12), "-90", C::travel),
        };
        // The month passed in is the end of the window and not part of it: 3 months before April
        // are January to March.
        const auto [average, hasData] =
            SpendingAlertsService::averageSpending(list, 3, at(2025, 4, 1, 0, 0), zone());
        QVERIFY(hasData);
        // The sum is divided by the months in which the category has spending, not by 3: (300 +
        // 150) / 2 = 225. Travel and shopping each have one such month and keep their full amount.
        QCOMPARE(average.value(C::groceries), dec("225"));
        QCOMPARE(average.value(C::travel), dec("90"));
        QCOMPARE(average.value(C::shopping), dec("20"));
        // Before August the window is May to July, where the list has nothing, so the flag is
        // false.
        QVERIFY(!SpendingAlertsService::averageSpending(list, 3, at(2025, 8, 1, 0, 0), zone()).second);
    }

    void neverAlerted()
    {
        AlertSettingsSnapshot settings = defaults();
        // Salary is enabled on purpose, to show that the flag cannot make it alert. Groceries is
        // the reverse: it could alert but is switched off.
        settings.thresholds[C::salary].enabled = true;
        settings.thresholds[C::groceries].enabled = false;
        const QList<Transaction> list = {
            spend(at(2025, 4, 2), "-900", C::groceries),
            spend(at(2025, 4, 2), "-900", C::salary),
            spend(at(2025, 4, 2), "-900", C::savings),
            spend(at(2025, 3, 2), "-1", C::cash),
        };
        // The cash expense in March provides the history, so the empty result cannot be put down
        // to a lack of it.
        const MonthlySpendingComparison r = SpendingAlertsService::monthlyComparison(list, settings, at(2025, 4, 20));
        QVERIFY(r.alerts.isEmpty());
    }

    void largestFirstAndCapped_data()
    {
        QTest::addColumn<int>("maxAlerts");
        QTest::addColumn<int>("kept");
        QTest::newRow("3 of 5") << 3 << 3;
        QTest::newRow("0") << 0 << 0;
        // A negative cap acts like 0, and does not mean unlimited.
        QTest::newRow("negative") << -2 << 0;
        QTest::newRow("more than there are") << 10 << 5;
    }
    void largestFirstAndCapped()
    {
        QFETCH(int, maxAlerts);
        QFETCH(int, kept);
        AlertSettingsSnapshot settings = defaults();
        settings.maxAlerts = maxAlerts;
        QList<Transaction> list;
        // The amounts rise along this array, from 200 for groceries to 600 for taxes, so the
        // expected order is the array read backwards. With a cap of 3 that leaves taxes, travel
        // and housing, which also shows that the sort comes before the cut.
        const C categories[] = {C::groceries, C::restaurants, C::housing, C::travel, C::taxes};
        for (int i = 0; i < 5; ++i)
            list.append(spend(at(2025, 4, 2), qPrintable(QStringLiteral("-%1").arg(200 + 100 * i)), categories[i]));
        // Gives the list its history with a change of 1, too small to become a sixth alert.
        list.append(spend(at(2025, 3, 2), "-1", C::cash));
        const MonthlySpendingComparison r = SpendingAlertsService::monthlyComparison(list, settings, at(2025, 4, 20));
        QCOMPARE(r.alerts.size(), kept);
        for (int i = 0; i < kept; ++i)
            QCOMPARE(r.alerts[i].category, categories[4 - i]);
    }

    void budgetAlerts()
    {
        const QList<Transaction> list = {
            spend(at(2025, 4, 2), "-450", C::groceries),
            spend(at(2025, 4, 3), "-260", C::shopping),
            spend(at(2025, 4, 3), "-100", C::travel),
            spend(at(2025, 4, 3), "-100", C::health),
            spend(at(2025, 3, 3), "-1000", C::travel),
        };
        // Groceries is at 450 / 500 = 0.9 and shopping at 260 / 200 = 1.3, so both alert. Travel
        // has 100 of 500 in April, and its 1000 from March does not count. Health has a limit of 0
        // and is left out in spite of its spending.
        const QHash<C, Decimal> limits = {
            {C::groceries, Decimal(500)}, {C::shopping, Decimal(200)}, {C::travel, Decimal(500)}, {C::health, Decimal(0)}};
        const QList<CategoryBudgetAlert> alerts = SpendingAlertsService::budgetAlerts(list, limits, at(2025, 4, 20));
        QCOMPARE(alerts.size(), 2);
        // The result is ordered by how serious the alert is, not by the list, where groceries
        // comes first.
        QCOMPARE(alerts[0].category, C::shopping);
        QCOMPARE(alerts[0].status.kind(), BudgetStatus::Kind::exceeded);
        QCOMPARE(alerts[0].status.overAmount(), Decimal(60));
        QVERIFY(qAbs(alerts[0].status.percentUsed() - 1.3) < 1e-12);
        QCOMPARE(alerts[1].category, C::groceries);
        QVERIFY(qAbs(alerts[1].status.percentUsed() - 0.9) < 1e-12);

        // For the service a limit of 0 is the same as no limit, so there is no status, just as for
        // pets, which is not in the map. A CategoryBudgetAlert built directly with limit 0 would
        // report exceeded instead.
        QCOMPARE(SpendingAlertsService::budgetStatus(C::health, list, limits, at(2025, 4, 20)), std::nullopt);
        QCOMPARE(SpendingAlertsService::budgetStatus(C::pets, list, limits, at(2025, 4, 20)), std::nullopt);
        // A real limit without any spending does give a status: under budget with a share of 0.
        QCOMPARE(SpendingAlertsService::budgetStatus(C::travel, {}, limits, at(2025, 4, 20)),
                 BudgetStatus::underBudget(0));
    }

    // The entry points over the live holder read one snapshot of it.
    void overLiveSettings()
    {
        // The order of these locals matters. They are destroyed in reverse, so the holder goes
        // before the store it refers to, and the store before the folder of its file.
        QTemporaryDir dir;
        SettingsStore store(dir.filePath(QStringLiteral("s.json")));
        SpendingAlertSettings settings(store, QString());
        settings.setBudgetLimit(Decimal(100), C::groceries);
        // One list serves both kinds: 95 of a limit of 100 is approaching, and 95 against 10 last
        // month is a change of 85, above the threshold of 50.
        const QList<Transaction> list = {spend(at(2025, 4, 2), "-95", C::groceries),
                                         spend(at(2025, 3, 2), "-10", C::groceries)};
        QCOMPARE(SpendingAlertsService::budgetAlerts(list, settings, at(2025, 4, 20)).size(), 1);
        QCOMPARE(SpendingAlertsService::budgetStatus(C::groceries, list, settings, at(2025, 4, 20))->kind(),
                 BudgetStatus::Kind::approaching);
        QCOMPARE(SpendingAlertsService::monthlyComparison(list, settings, at(2025, 4, 20)).alerts.size(), 1);
        // The same holder is passed again, so this shows that a change is picked up by the next
        // call.
        settings.setAlertsEnabled(false);
        QVERIFY(SpendingAlertsService::monthlyComparison(list, settings, at(2025, 4, 20)).alerts.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSpendingAlertsService)
#include "tst_SpendingAlertsService.moc"
