/*
 * Checks the financial health score: four component scores from 0 to 100, their texts, and the
 * weighted total with its grade. The table tests call one component function at a time with a few
 * made-up transactions and pin the values on both sides of a threshold. The later tests go through
 * score(), which joins the components in a fixed order, and check month bounds, rounding and the
 * asynchronous form. Savings and budgets weigh 30 percent each, spending control and bills 20
 * each. Expected texts are mostly built with the same L10n functions, so the tests do not depend
 * on the language.
 */
#include "AnalysisTesting.h"

#include "analysis/SpendingAlertSettings.h"
#include "core/SettingsStore.h"
#include "guidance/FinancialHealthService.h"
#include "localization/L10n.h"
#include "localization/MoneyText.h"

#include "FutureTesting.h"

#include <QTemporaryDir>
#include <QTest>

using namespace analysistesting;
using C = TransactionCategory;
using Component = FinancialHealthScore::Component;
using Kind = FinancialHealthScore::Kind;
using Grade = FinancialHealthScore::Grade;
using Limits = QHash<TransactionCategory, Decimal>;

namespace {

// The em dash takes the place of a value where there is nothing to compute it from, such as no
// income or no budgets.
const QString dash = QString(QChar(0x2014));

QTimeZone zone() { return QTimeZone::systemTimeZone(); }

Transaction income(const QDateTime &date, const char *amount)
{
    return make(date, amount, QStringLiteral("Employer"), C::salary);
}

// Amounts are passed with their minus sign. The category is optional so that a test can add
// spending that belongs to no budget.
Transaction spend(const QDateTime &date, const char *amount, std::optional<C> category = C::groceries)
{
    return make(date, amount, QStringLiteral("Shop"), category);
}

// A monthly charge on the 20th of the three months before March 2025: due again on
// 20 March, inside the 45 days from 10 March.
QList<Transaction> monthlyBill(const char *amount)
{
    return repeated(QStringLiteral("Netflix"), amount, at(2024, 12, 20), 3, C::subscriptions);
}

} // namespace

// The tests share 10 March 2025 as their reference, so the month in view is March and the month
// before it February.
class TestFinancialHealthService : public QObject
{
    Q_OBJECT

    const QDateTime m_reference = at(2025, 3, 10);

private Q_SLOTS:
    void savingsRate_data()
    {
        QTest::addColumn<QString>("income");
        QTest::addColumn<QString>("spending");
        QTest::addColumn<int>("score");
        QTest::addColumn<int>("value");  // -1: the em dash
        QTest::addColumn<QString>("tip");
        // A rate of 0.2 earns the full 100 points: 0.1 gives 50 and 0.138 gives 69. The tip
        // appears below 70, which the rows for 0.138 and 0.14 pin from both sides.
        QTest::newRow("rate 0.1") << "1000" << "900" << 50 << 10 << "tip_savings_low";
        // Spending more than came in gives a negative rate; both the score and the value shown
        // stop at 0.
        QTest::newRow("rate -0.1") << "1000" << "1100" << 0 << 0 << "tip_savings_low";
        QTest::newRow("rate 1") << "1000" << "0" << 100 << 100 << "";
        // The value is cut, not rounded: 13.8 percent reads 13.
        QTest::newRow("rate 0.138") << "1000" << "862" << 69 << 13 << "tip_savings_low";
        QTest::newRow("rate 0.14") << "1000" << "860" << 70 << 14 << "";
        // 0.29 × 100 is 28.999… in floating point: the value must read 29.
        QTest::newRow("rate 0.29 exactly") << "1000" << "710" << 100 << 29 << "";
        QTest::newRow("rate 0.57 exactly") << "100" << "43" << 100 << 57 << "";
        QTest::newRow("no income") << "0" << "500" << 0 << -1 << "tip_no_income";
    }
    void savingsRate()
    {
        QFETCH(QString, income);
        QFETCH(QString, spending);
        QFETCH(int, score);
        QFETCH(int, value);
        QFETCH(QString, tip);
        // A "0" in the table adds no transaction at all, so "no income" means an empty side rather
        // than a zero amount. The :: in the next lines is needed because the fetched QString hides
        // the helper function of the same name.
        QList<Transaction> month;
        if (income != u"0")
            month.append(::income(m_reference, income.toLatin1().constData()));
        if (spending != u"0")
            month.append(spend(m_reference, ("-" + spending).toLatin1().constData()));
        const Component c = FinancialHealthService::savingsRateComponent(month);
        QCOMPARE(c.id, Kind::savingsRate);
        QCOMPARE(c.weight, 0.3);
        QCOMPARE(c.score, score);
        QCOMPARE(c.metricValue, value < 0 ? dash : L10n::savings_rate_value(value));
        QCOMPARE(c.tip.value_or(QString()), tip.isEmpty() ? QString() : L10n::string(tip));
        if (value < 0) {
            QVERIFY(!c.basis);
        } else {
            // Income and spending are both shown as positive amounts, although the spending was
            // entered as negative. The 30 is the weight in percent.
            QCOMPARE(c.basis, L10n::health_basis_savings(MoneyText::euroFormatted(dec(income.toLatin1())),
                                                         MoneyText::euroFormatted(dec(spending.toLatin1())), 30));
        }
    }

    void budgetAdherence_data()
    {
        QTest::addColumn<QList<int>>("limits");
        QTest::addColumn<QList<int>>("spent");
        QTest::addColumn<int>("score");
        QTest::addColumn<int>("within");
        QTest::addColumn<bool>("tip");
        // Groceries, restaurants, shopping in that order.
        QTest::newRow("one of three over") << QList<int>{100, 100, 100} << QList<int>{50, 150, 100} << 66 << 2 << true;
        // Spending exactly the limit is still within it. The score is the share of budgets kept,
        // cut to a whole number: in the row above, 2 of 3 gives 66.
        QTest::newRow("all within, one exactly") << QList<int>{100, 200} << QList<int>{100, 0} << 100 << 2 << false;
        // Nothing was spent against the zero limit, yet it does not count as kept: 1 of 2 gives
        // 50.
        QTest::newRow("a limit of zero never within") << QList<int>{0, 100} << QList<int>{0, 10} << 50 << 1 << true;
        QTest::newRow("seven of ten") << QList<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}
                                      << QList<int>{0, 0, 0, 0, 0, 0, 0, 5, 5, 5} << 70 << 7 << false;
    }
    void budgetAdherence()
    {
        QFETCH(QList<int>, limits);
        QFETCH(QList<int>, spent);
        QFETCH(int, score);
        QFETCH(int, within);
        QFETCH(bool, tip);
        // Position i in the table's lists belongs to category i here, so a row can use at most ten
        // budgets.
        const QList<C> order = {C::groceries, C::restaurants, C::shopping, C::health, C::transport,
                                C::car,       C::travel,      C::sports,   C::pets,   C::gifts};
        Limits map;
        QList<Transaction> month;
        for (qsizetype i = 0; i < limits.size(); ++i) {
            map.insert(order[i], Decimal(limits[i]));
            if (spent[i] > 0)
                month.append(spend(m_reference, QByteArray::number(-spent[i]).constData(), order[i]));
        }
        month.append(spend(m_reference, "-999", std::nullopt));  // uncategorised: no budget's
        const Component c = FinancialHealthService::budgetAdherenceComponent(month, map);
        QCOMPARE(c.score, score);
        QCOMPARE(c.metricValue, L10n::budget_adherence_value(within, limits.size()));
        QCOMPARE(c.tip.has_value(), tip);
        QCOMPARE(c.basis, L10n::health_basis_budgets(30));
    }

    void noBudgets()
    {
        const Component c = FinancialHealthService::budgetAdherenceComponent({spend(m_reference, "-10")}, {});
        // Without budgets the score is a neutral 50, not 0, but the tip still asks for attention.
        // The basis text is present too, unlike for a missing income.
        QCOMPARE(c.score, 50);
        QCOMPARE(c.metricValue, dash);
        QCOMPARE(c.tip, L10n::tip_no_budgets());
        QCOMPARE(c.basis, L10n::health_basis_neutral(30));
    }

    void spendingControl_data()
    {
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("change");  // empty: the em dash
        QTest::newRow("no previous spending") << "0" << "100" << 50 << "";
        // The steps include their upper bound: up to +5% scores 100, up to +15% 70, up to +30% 40,
        // and above that 10.
        QTest::newRow("exactly +5%") << "100" << "105" << 100 << "+5%";
        QTest::newRow("exactly +15%") << "100" << "115" << 70 << "+15%";
        QTest::newRow("exactly +30%") << "100" << "130" << 40 << "+30%";
        // The step is chosen from the exact change, the text from the cut one. So this row scores
        // 10 while it reads the same as the row above it.
        QTest::newRow("+30.01%") << "100" << "130.01" << 10 << "+30%";
        QTest::newRow("-20%") << "100" << "80" << 100 << "-20%";
        QTest::newRow("+10%") << "100" << "110" << 70 << "+10%";
        QTest::newRow("unchanged") << "100" << "100" << 100 << "+0%";
        // Cutting goes towards zero, and a result of zero gets a plus sign, so a small drop does
        // not read as "-0%".
        QTest::newRow("-0.5% reads +0%") << "200" << "199" << 100 << "+0%";
        // 120 against 100: (1.2 − 1) × 100 is 19.999… in floating point.
        QTest::newRow("120 against 100") << "100" << "120" << 40 << "+20%";
        QTest::newRow("nothing this month") << "100" << "0" << 100 << "-100%";
    }
    void spendingControl()
    {
        QFETCH(QString, previous);
        QFETCH(QString, current);
        QFETCH(int, score);
        QFETCH(QString, change);
        // The two amounts sit on the outer edges, the first minute of February and the last of
        // March. The second lies after the reference of 10 March, so whole calendar months are
        // compared, not the days up to the reference.
        QList<Transaction> all;
        if (previous != u"0")
            all.append(spend(at(2025, 2, 1, 0, 0), ("-" + previous).toLatin1().constData()));
        if (current != u"0")
            all.append(spend(at(2025, 3, 31, 23, 59), ("-" + current).toLatin1().constData()));
        all.append(spend(at(2025, 1, 31, 23, 59), "-5000"));  // two months back: plays no part
        const Component c = FinancialHealthService::spendingControlComponent(all, m_reference, zone());
        QCOMPARE(c.score, score);
        if (change.isEmpty()) {
            QCOMPARE(c.metricValue, dash);
            QVERIFY(!c.tip);
            QVERIFY(!c.basis);
        } else {
            QCOMPARE(c.metricValue, L10n::health_vs_prev(change));
            // Here a tip comes with every score below 100, not just below 70 as for savings and
            // budgets.
            QCOMPARE(c.tip.has_value(), score < 100);
            QCOMPARE(c.basis, L10n::health_basis_control(20));
        }
    }

    // The change text keeps ASCII digits and sign in every language.
    void changeTextIsAscii()
    {
        const QList<Transaction> all = {spend(at(2025, 2, 5), "-100"), spend(at(2025, 3, 5), "-80")};
        const Component c = FinancialHealthService::spendingControlComponent(all, m_reference, zone());
        // Looks for the literal text. The table test above builds its expected value with the same
        // L10n function, so it could not notice if that function changed the digits or the sign.
        QVERIFY(c.metricValue.contains(QStringLiteral("-20%")));
    }

    void billReadiness_data()
    {
        QTest::addColumn<QString>("income");
        QTest::addColumn<QString>("spending");
        QTest::addColumn<QString>("bill");  // empty: no bills
        QTest::addColumn<int>("score");
        QTest::addColumn<bool>("tip");
        // Having no bills scores 80: good, but less than a surplus that covers the bills in full.
        QTest::newRow("no bills") << "1000" << "100" << "" << 80 << false;
        QTest::newRow("surplus covers the bill") << "1000" << "100" << "-50" << 100 << false;
        QTest::newRow("negative surplus") << "100" << "300" << "-50" << 0 << true;
        // The surplus is 135 - 100 = 35, which is 70 percent of the 50 due. The next row leaves
        // 34.50, or 69 percent, and so gets the tip.
        QTest::newRow("surplus covers 70%") << "135" << "100" << "-50" << 70 << false;
        QTest::newRow("surplus covers 69%") << "134.50" << "100" << "-50" << 69 << true;
    }
    void billReadiness()
    {
        QFETCH(QString, income);
        QFETCH(QString, spending);
        QFETCH(QString, bill);
        QFETCH(int, score);
        QFETCH(bool, tip);
        QList<Transaction> all;
        if (!bill.isEmpty())
            all += monthlyBill(bill.toLatin1().constData());
        const QList<Transaction> month = {::income(m_reference, income.toLatin1().constData()),
                                          spend(m_reference, ("-" + spending).toLatin1().constData())};
        all += month;
        // The bills are recognised in the full history, while the surplus comes from the month
        // alone. That is why the month is passed separately as well as being part of the full
        // list.
        const Component c = FinancialHealthService::billReadinessComponent(all, month, m_reference, zone());
        QCOMPARE(c.score, score);
        QCOMPARE(c.tip.has_value(), tip);
        if (bill.isEmpty()) {
            QCOMPARE(c.metricValue, dash);
            QVERIFY(!c.basis);
        } else {
            // The 45 days from 10 March run to 24 April and would also take in 20 April, but a
            // monthly bill is counted once.
            QCOMPARE(c.metricValue, L10n::billCount(1));
            QCOMPARE(c.basis, L10n::health_basis_bills(45, 20));
        }
    }

    // The bills look ahead from now, not from the month in view.
    void billsFromNow()
    {
        const QList<Transaction> all = monthlyBill("-50");
        const QDateTime past = at(2024, 6, 15);
        const FinancialHealthScore fromNow = FinancialHealthService::score(all, {}, past, m_reference, zone());
        // Component 3 is bill readiness. The third argument is the month in view and the fourth is
        // now; June 2024 in view does not stop the bill due in March 2025 from being found.
        QCOMPARE(fromNow.components[3].metricValue, L10n::billCount(1));
        const FinancialHealthScore later = FinancialHealthService::score(all, {}, past, at(2026, 1, 1), zone());
        // By January 2026 the charges that ended in February 2025 no longer announce a bill, so
        // the score is the 80 of having none.
        QCOMPARE(later.components[3].score, 80);
    }

    void totals_data()
    {
        QTest::addColumn<bool>("budgets");
        QTest::addColumn<QList<int>>("scores");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("grade");
        // With nothing spent the budget is kept: 0 + 30 + 10 + 16 = 56. Without budgets the second
        // component falls to 50 and the total to 0 + 15 + 10 + 16 = 41.
        QTest::newRow("empty, with budgets") << true << QList<int>{0, 100, 50, 80} << 56 << int(Grade::fair);
        QTest::newRow("empty, no budgets") << false << QList<int>{0, 50, 50, 80} << 41 << int(Grade::fair);
    }
    void totals()
    {
        QFETCH(bool, budgets);
        QFETCH(QList<int>, scores);
        QFETCH(int, total);
        QFETCH(int, grade);
        const Limits limits = budgets ? Limits{{C::groceries, Decimal(100)}} : Limits{};
        const FinancialHealthScore result = FinancialHealthService::score({}, limits, m_reference, m_reference, zone());
        QCOMPARE(result.components.size(), 4);
        // The order of the components is fixed, and the other tests rely on it when they pick one
        // by its index.
        const QList<Kind> kinds = {Kind::savingsRate, Kind::budgetAdherence, Kind::spendingControl,
                                   Kind::billReadiness};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(result.components[i].id, kinds[i]);
            QCOMPARE(result.components[i].score, scores[i]);
        }
        QCOMPARE(result.score, total);
        QCOMPARE(int(result.grade), grade);
    }

    // 65, 50, 100 and 100 weigh 19.5 + 15 + 20 + 20 = 74.5, which rounds up to 75.
    void halfRoundsAwayFromZero()
    {
        // How the four scores arise: 870 of 1000 spent leaves a rate of 0.13, so 65. Groceries
        // stay within 500 but restaurants exceed 100, so 50. February holds 860 plus the bill of
        // 10, equal to March's 870, so 100. The surplus of 130 covers the bill of 10, so 100.
        QList<Transaction> all = monthlyBill("-10");
        all += {income(at(2025, 3, 2), "1000"), spend(at(2025, 3, 3), "-400", C::groceries),
                spend(at(2025, 3, 4), "-470", C::restaurants), spend(at(2025, 2, 3), "-860", C::groceries)};
        const Limits limits = {{C::groceries, Decimal(500)}, {C::restaurants, Decimal(100)}};
        const FinancialHealthScore result = FinancialHealthService::score(all, limits, m_reference, m_reference, zone());
        QList<int> scores;
        for (const Component &c : result.components)
            scores.append(c.score);
        QCOMPARE(scores, (QList<int>{65, 50, 100, 100}));
        QCOMPARE(result.score, 75);
        QCOMPARE(result.grade, Grade::excellent);
    }

    void monthBoundsInTheZone()
    {
        // The first and last minute of March count, a minute either side does not.
        const QList<Transaction> all = {income(at(2025, 3, 1, 0, 0), "500"), income(at(2025, 3, 31, 23, 59), "500"),
                                        income(at(2025, 2, 28, 23, 59), "7000"), income(at(2025, 4, 1, 0, 0), "7000"),
                                        spend(at(2025, 3, 15), "-710")};
        const FinancialHealthScore result = FinancialHealthService::score(all, {}, m_reference, m_reference, zone());
        // 1000 in and 710 out gives 29 percent. Had one of the 7000s been counted, the rate would
        // be about 91 percent; with one of the 500s missing it would read 0.
        QCOMPARE(result.components[0].metricValue, L10n::savings_rate_value(29));
    }

    void asyncMatchesTheSynchronousForm()
    {
        QTemporaryDir dir;
        SettingsStore store(dir.filePath(QStringLiteral("settings.json")));
        SpendingAlertSettings settings(store, QString());
        settings.setBudgetLimit(Decimal(100), C::groceries);
        settings.setBudgetLimit(Decimal(0), C::restaurants);  // not above zero: no budget
        // Takes the limits out of the settings as plain values. The zero limit for restaurants is
        // dropped here, so it never reaches the score as a budget.
        const BudgetLimitsSnapshot snapshot(settings);
        QCOMPARE(snapshot.limits, (Limits{{C::groceries, Decimal(100)}}));

        const QList<Transaction> all = {income(m_reference, "1000"), spend(m_reference, "-50")};
        const FinancialHealthScore expected = FinancialHealthService::scoreOnMainThread(all, settings, m_reference);
        QFuture<FinancialHealthScore> future = FinancialHealthService::score(all, settings, m_reference);
        // Waits for the future before its result is read. The store and the settings are declared
        // earlier in the function and so outlive the calculation.
        QVERIFY(waitFor(future));
        QCOMPARE(future.result(), expected);
        // 50 spent of 100 keeps the one budget. Had the zero limit come through, it would count as
        // not kept and the score would be 50.
        QCOMPARE(expected.components[1].score, 100);
    }
};

QTEST_GUILESS_MAIN(TestFinancialHealthService)
#include "tst_FinancialHealthService.moc"
