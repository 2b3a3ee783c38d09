/*
 * Checks both halves of WhatIfSimulator: baseline(), which turns transactions and settings into
 * monthly averages and yearly figures, and simulate(), which applies adjustments to a baseline and
 * returns results before and after. The slots for simulate() start from a baseline filled in by
 * hand, so they do not depend on how the averages are made. From there the tables follow the money
 * freed by cuts and cancellations, plus any extra deposit, into the yearly contribution, the
 * retirement age, the emergency fund and the net worth at the horizon.
 */
#include "planning/WhatIfSimulator.h"

#include "DecimalTesting.h"
#include "PlanningTesting.h"

#include <QTest>

#include <limits>

using namespace planning_testing;
using Cat = TransactionCategory;
using Sim = WhatIfSimulator;

namespace {

// June is the unfinished month here, so March, April and May are the months that baseline()
// averages.
const QDateTime reference = at(2025, 6, 15);

// The values go in by position: withdrawal rate, real return, current age, target age, expenses
// override, planned contribution and raise. The override is a yearly amount while the plan is a
// monthly one, as the rows of baselineFigures show.
Sim::FIRESettingsSnapshot settings(std::optional<Decimal> expensesOverride = std::nullopt,
                                   std::optional<Decimal> planned = std::nullopt)
{
    return Sim::FIRESettingsSnapshot{0.04, 0.05, 35, 65, expensesOverride, planned, 0.01};
}

// A baseline of 24,000 a year in expenses (F 600,000 at 4 %), made by hand.
Sim::Baseline baseline(const char *netWorth = "10000", const char *savings = "6000", double realReturn = 0.05)
{
    // The planned contribution, the emergency fund and the raise keep their defaults, so the
    // yearly contribution is `annualSavings`. A slot that needs one of them sets it on its own
    // copy.
    Sim::Baseline b;
    b.monthlySpending = {{Cat::restaurants, dec("300")}, {Cat::groceries, dec("250")}};
    b.monthlyIncome = dec("2500");
    // Two lines share the key `gym`, at 30 and 5, so that cancelling one key can be seen to remove
    // both.
    b.subscriptions = {{"netflix", "Netflix", dec("12.99")}, {"gym", "Gym", dec("30")}, {"gym", "Gym extra", dec("5")}};
    b.netWorth = dec(netWorth);
    b.withdrawalRate = 0.04;
    b.realReturn = realReturn;
    b.currentAge = 35;
    b.targetRetirementAge = 65;
    b.annualExpenses = dec("24000");
    b.annualSavings = dec(savings);
    return b;
}

// Compounded amounts have long decimals, so they are compared to the cent; a difference of exactly
// 0.01 still passes.
bool near(const Decimal &value, const char *expected)
{
    return (value - dec(expected)).abs() <= dec("0.01");
}

}  // namespace

// Needed because both types are used as table columns, and placed outside the namespace because
// the macro only works at global scope.
Q_DECLARE_METATYPE(Sim::Baseline)
Q_DECLARE_METATYPE(Sim::Adjustments)

class TestWhatIfSimulator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void baselineCategoryAverages_data()
    {
        QTest::addColumn<QList<Transaction>>("lines");
        QTest::addColumn<QStringList>("spending");  // "raw=amount", largest first
        // A random id will do: being linked to a goal at all is what keeps a row out of the
        // averages, not which goal it is.
        const QUuid goal = QUuid::createUuid();
        QTest::newRow("none") << QList<Transaction>{} << QStringList{};
        // The 120 from March and April is divided by 2, the months with data, and not by the three
        // months of the window, which gives 60 instead of 40.
        QTest::newRow("divided by the months with data")
            << QList<Transaction>{line(at(2025, 4, 2), "-90", Cat::groceries), line(at(2025, 3, 2), "-30", Cat::groceries)}
            << QStringList{"groceries=60"};
        QTest::newRow("one month: its whole total")
            << QList<Transaction>{line(at(2025, 5, 2), "-90", Cat::groceries), line(at(2025, 5, 3), "-40", Cat::pets)}
            << QStringList{"groceries=90", "pets=40"};
        QTest::newRow("largest first")
            << QList<Transaction>{line(at(2025, 5, 2), "-20", Cat::groceries), line(at(2025, 5, 3), "-400", Cat::housing),
                                  line(at(2025, 5, 4), "-60", Cat::travel)}
            << QStringList{"housing=400", "travel=60", "groceries=20"};
        // Uncategorised, goal-linked and excluded-category months mark no data.
        QTest::newRow("only counted, categorised expenses")
            << QList<Transaction>{line(at(2025, 5, 2), "-100", Cat::groceries), line(at(2025, 4, 2), "-999"),
                                  line(at(2025, 3, 2), "-50", Cat::groceries, goal),
                                  line(at(2025, 3, 3), "-70", Cat::transfers), line(at(2025, 3, 4), "-70", Cat::refunds),
                                  line(at(2025, 3, 5), "80", Cat::groceries)}
            << QStringList{"groceries=100"};
        // The window runs from 1 March to the end of May, so the June row comes too late and the
        // February row just too early.
        QTest::newRow("the reference month is not part of it")
            << QList<Transaction>{line(at(2025, 6, 2), "-90", Cat::groceries), line(at(2025, 2, 27), "-90", Cat::shopping)}
            << QStringList{};
    }
    void baselineCategoryAverages()
    {
        QFETCH(QList<Transaction>, lines);
        QFETCH(QStringList, spending);
        const Sim::Baseline b = Sim::baseline(lines, {}, dec("0"), std::nullopt, settings(), reference,
                                              QTimeZone::systemTimeZone());
        // Joining category and amount into a list of texts checks the order as well, with the
        // largest amount first.
        QStringList actual;
        for (const Sim::CategoryAmount &c : b.monthlySpending)
            actual.append(rawValue(c.category) + QLatin1Char('=') + c.amount.toString());
        QCOMPARE(actual, spending);
    }

    void baselineFigures_data()
    {
        QTest::addColumn<QString>("spent");
        QTest::addColumn<QString>("earned");
        QTest::addColumn<std::optional<Decimal>>("expensesOverride");
        QTest::addColumn<std::optional<Decimal>>("planned");
        QTest::addColumn<QString>("annualExpenses");
        QTest::addColumn<QString>("annualSavings");
        QTest::addColumn<QString>("contribution");
        // A table row checks the type of each value against its column, so an absent amount must
        // be passed as a typed empty optional and not as a bare std::nullopt.
        const std::optional<Decimal> none;
        QTest::newRow("no transactions") << "" << "" << none << none << "0" << "0" << "0";
        // 2,000 × 12 = 24,000 is spent a year, and (2,500 − 2,000) × 12 = 6,000 is saved.
        QTest::newRow("tracked") << "-2000" << "2500" << none << none << "24000" << "6000" << "6000";
        // The override replaces the expenses, but the savings still come from the tracked 2,000 a
        // month. Worked out from the override they would be 2,500 × 12 − 30,000 = 0.
        QTest::newRow("override keeps the tracked savings")
            << "-2000" << "2500" << std::optional<Decimal>(dec("30000")) << none << "30000" << "6000" << "6000";
        // 2,000 − 2,500 is negative, and the savings stop at 0 instead of going below it.
        QTest::newRow("income below expenses") << "-2500" << "2000" << none << none << "30000" << "0" << "0";
        // The plan of 500 a month gives a contribution of 6,000 a year, while `annualSavings` goes
        // on reporting the tracked 0.
        QTest::newRow("a plan wins over the savings")
            << "-2500" << "2000" << none << std::optional<Decimal>(dec("500")) << "30000" << "0" << "6000";
    }
    void baselineFigures()
    {
        QFETCH(QString, spent);
        QFETCH(QString, earned);
        QFETCH(std::optional<Decimal>, expensesOverride);
        QFETCH(std::optional<Decimal>, planned);
        QFETCH(QString, annualExpenses);
        QFETCH(QString, annualSavings);
        QFETCH(QString, contribution);
        QList<Transaction> lines;
        // Fills the three averaged months with one expense and one salary each. With an empty
        // `spent` the loop never runs, which makes the case without transactions.
        for (int month = 3; !spent.isEmpty() && month <= 5; ++month) {
            lines.append(line(at(2025, month, 2), qPrintable(spent), Cat::groceries));
            lines.append(line(at(2025, month, 25), qPrintable(earned), Cat::salary));
        }
        // Listed with b before a, so the comparison below also shows that baseline() keeps the
        // order it is given.
        const QList<Sim::SubscriptionLine> subscriptions{{"b", "B", dec("9.99")}, {"a", "A", dec("4.99")}};
        const Sim::Baseline b = Sim::baseline(lines, subscriptions, dec("1234"), Sim::EmergencyFund{dec("100"), dec("900")},
                                              settings(expensesOverride, planned), reference, QTimeZone::systemTimeZone());
        QCOMPARE(b.annualExpenses, dec(qPrintable(annualExpenses)));
        QCOMPARE(b.annualSavings, dec(qPrintable(annualSavings)));
        QCOMPARE(b.effectiveAnnualContribution(), dec(qPrintable(contribution)));
        QCOMPARE(b.plannedAnnualContribution, planned ? std::optional<Decimal>(*planned * 12) : std::nullopt);
        QCOMPARE(b.monthlyIncome, spent.isEmpty() ? Decimal(0) : dec(qPrintable(earned)));
        QCOMPARE(b.subscriptions, subscriptions);
        QCOMPARE(b.netWorth, dec("1234"));
        QCOMPARE(b.emergencyFundCurrent, std::optional<Decimal>(dec("100")));
        QCOMPARE(b.emergencyFundTarget, std::optional<Decimal>(dec("900")));
        QCOMPARE(b.withdrawalRate, 0.04);
        QCOMPARE(b.realReturn, 0.05);
        QCOMPARE(b.currentAge, 35);
        QCOMPARE(b.targetRetirementAge, 65);
        QCOMPARE(b.contributionRaise, 0.01);
    }

    void adjustmentsIsEmpty_data()
    {
        QTest::addColumn<Sim::Adjustments>("adjustments");
        QTest::addColumn<bool>("empty");
        Sim::Adjustments a;
        QTest::newRow("new") << a << true;
        // Each row stores a copy, so changing `a` afterwards leaves the earlier rows alone, while
        // the cuts pile up from one row to the next.
        a.categoryCuts.insert(Cat::groceries, 0.0);
        QTest::newRow("a zero cut") << a << true;
        // NaN does not compare equal to 0, so this cut counts as a change although the zero cut
        // beside it does not.
        a.categoryCuts.insert(Cat::travel, std::numeric_limits<double>::quiet_NaN());
        QTest::newRow("a NaN cut") << a << false;
        Sim::Adjustments cancelled;
        cancelled.cancelledSubscriptionKeys.insert(QStringLiteral("gym"));
        QTest::newRow("a cancellation") << cancelled << false;
        Sim::Adjustments extra;
        // Negative on purpose of the rule: what matters is that the deposit differs from 0, not
        // that it is above it.
        extra.extraMonthlyDeposit = dec("-0.01");
        QTest::newRow("an extra deposit") << extra << false;
    }
    void adjustmentsIsEmpty()
    {
        QFETCH(Sim::Adjustments, adjustments);
        QFETCH(bool, empty);
        QCOMPARE(adjustments.isEmpty(), empty);
    }

    void freedAndRedirected_data()
    {
        QTest::addColumn<Sim::Adjustments>("adjustments");
        QTest::addColumn<QString>("freed");
        QTest::addColumn<QString>("redirected");
        QTest::addColumn<QString>("contributionAfter");  // C0 is 6,000
        Sim::Adjustments a;
        QTest::newRow("nothing") << a << "0" << "0" << "6000";
        // 300 × 1.0 + 12.99 = 312.99 freed a month, and 6,000 + 312.99 × 12 = 9,755.88 contributed
        // a year.
        a.categoryCuts.insert(Cat::restaurants, 1.0);
        a.cancelledSubscriptionKeys.insert(QStringLiteral("netflix"));
        QTest::newRow("cut and cancellation") << a << "312.99" << "312.99" << "9755.88";
        // The deposit joins the redirected money but not the freed money: 6,000 + 412.99 × 12 =
        // 10,955.88.
        a.extraMonthlyDeposit = dec("100");
        QTest::newRow("with an extra deposit") << a << "312.99" << "412.99" << "10955.88";
        Sim::Adjustments b;
        // 250 × 0.1 = 25 and the two gym lines of 30 and 5 make 60. The cut in a category without
        // spending and the unknown key add nothing and raise no error.
        b.categoryCuts.insert(Cat::groceries, 0.1);
        b.categoryCuts.insert(Cat::travel, 1.0);  // no spending there
        b.cancelledSubscriptionKeys = {QStringLiteral("gym"), QStringLiteral("unknown")};
        QTest::newRow("a repeated key counts twice") << b << "60" << "60" << "6720";
        Sim::Adjustments c;
        // −500 × 12 uses up the 6,000 exactly, which leaves a contribution of 0.
        c.extraMonthlyDeposit = dec("-500");
        QTest::newRow("a negative deposit") << c << "0" << "-500" << "0";
    }
    void freedAndRedirected()
    {
        QFETCH(Sim::Adjustments, adjustments);
        QFETCH(QString, freed);
        QFETCH(QString, redirected);
        QFETCH(QString, contributionAfter);
        const Sim::Outcome o = Sim::simulate(baseline(), adjustments, Sim::defaultHorizonYears);
        QCOMPARE(o.monthlyFreed, dec(qPrintable(freed)));
        QCOMPARE(o.monthlyRedirected, dec(qPrintable(redirected)));
        QCOMPARE(o.fireBefore.annualSavings, dec("6000"));
        QCOMPARE(o.fireAfter.annualSavings, dec(qPrintable(contributionAfter)));
        // The extra deposit raises the contribution but not the expenses.
        QCOMPARE(o.fireAfter.annualExpenses, dec("24000") - o.monthlyFreed * 12);
        QCOMPARE(o.horizonYears, 5);
        // With nothing adjusted, the runs before and after must agree in full, so a gain can only
        // come from an adjustment.
        if (adjustments.isEmpty()) {
            QCOMPARE(o.fireAfter, o.fireBefore);
            QCOMPARE(o.fireAgeAfter, o.fireAgeBefore);
            QCOMPARE(o.netWorthAtHorizonAfter, o.netWorthAtHorizonBefore);
        }
    }

    void cutsBeyondTheExpensesLeaveNoFINumber()
    {
        Sim::Adjustments a;
        a.categoryCuts.insert(Cat::restaurants, 10.0);  // not clamped: 3,000 a month
        const Sim::Outcome o = Sim::simulate(baseline(), a, 5);
        // Cutting 36,000 a year from 24,000 stops at 0. The FI number is then 0 as well, and that
        // yields no age, although the net worth of 10,000 lies above it.
        QCOMPARE(o.fireAfter.annualExpenses, Decimal(0));
        QCOMPARE(o.fireAfter.fiNumber(), Decimal(0));
        QVERIFY(!o.fireAgeAfter);
        QVERIFY(o.fireAgeBefore);
    }

    void fireAges_data()
    {
        QTest::addColumn<Sim::Baseline>("b");
        QTest::addColumn<int>("before");  // -1: none
        QTest::newRow("at FI already") << baseline("600000", "0") << 35;
        QTest::newRow("above FI") << baseline("900000", "0") << 35;
        // The net worth stays at 10,000 for good, so there is no age to return.
        QTest::newRow("no growth, no contribution") << baseline("10000", "0", 0) << -1;
        // (600,000 − 10,000) / 59,000 = 10 years, and 35 + 10 = 45.
        QTest::newRow("no growth, 59,000 a year") << baseline("10000", "59000", 0) << 45;
    }
    void fireAges()
    {
        QFETCH(Sim::Baseline, b);
        QFETCH(int, before);
        // Keeps the contribution level, so that the ten years of the last row follow from a plain
        // division.
        b.contributionRaise = 0;
        const Sim::Outcome o = Sim::simulate(b, Sim::Adjustments(), 5);
        QCOMPARE(o.fireAgeBefore, before < 0 ? std::optional<int>() : std::optional<int>(before));
    }

    void emergencyFundMonths_data()
    {
        QTest::addColumn<std::optional<Decimal>>("current");
        QTest::addColumn<std::optional<Decimal>>("target");
        QTest::addColumn<QString>("deposit");
        QTest::addColumn<int>("months");  // -1: none
        const auto d = [](const char *text) { return std::optional<Decimal>(dec(text)); };
        // (3,000 − 1,200) / 450 = 4 months exactly. At 449 it is 4.009, and a month begun counts
        // in full, so the next row gives 5.
        QTest::newRow("1,200 of 3,000 at 450") << d("1200") << d("3000") << "450" << 4;
        QTest::newRow("rounded up") << d("1200") << d("3000") << "449" << 5;
        // A fund that is already full gives no value, not 0 months.
        QTest::newRow("full") << d("3000") << d("3000") << "450" << -1;
        QTest::newRow("no fund") << std::optional<Decimal>() << std::optional<Decimal>() << "450" << -1;
        QTest::newRow("nothing redirected") << d("1200") << d("3000") << "0" << -1;
        QTest::newRow("money taken out") << d("1200") << d("3000") << "-500" << -1;
        // 1e30 / 0.01 = 1e32 months does not fit an int, so the result is left empty instead of
        // being converted.
        QTest::newRow("beyond the integer range") << d("0") << d("1e30") << "0.01" << -1;
    }
    void emergencyFundMonths()
    {
        QFETCH(std::optional<Decimal>, current);
        QFETCH(std::optional<Decimal>, target);
        QFETCH(QString, deposit);
        QFETCH(int, months);
        Sim::Baseline b = baseline();
        b.emergencyFundCurrent = current;
        b.emergencyFundTarget = target;
        // No cuts or cancellations are set, so the deposit is the whole of the redirected money.
        Sim::Adjustments a;
        a.extraMonthlyDeposit = dec(qPrintable(deposit));
        QCOMPARE(Sim::simulate(b, a, 5).emergencyFundMonths, months < 0 ? std::optional<int>() : std::optional<int>(months));
    }

    void netWorthAtTheHorizon_data()
    {
        QTest::addColumn<double>("realReturn");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // Without growth the five years simply add up: 10,000 + 5 × 6,000 = 40,000.
        QTest::newRow("no growth") << 0.0 << "0" << "40000" << "40000";
        // 10,000 × 1.05^5 = 12,762.82. Five contributions paid at the end of each year grow by a
        // factor of 5.52563, so 6,000 adds 33,153.79 and 9,000 adds 49,730.68. The 9,000 is 6,000
        // + 250 × 12.
        QTest::newRow("5 %, C1 9,000") << 0.05 << "250" << "45916.60" << "62493.50";
    }
    void netWorthAtTheHorizon()
    {
        QFETCH(double, realReturn);
        QFETCH(QString, extra);
        QFETCH(QString, before);
        QFETCH(QString, after);
        Sim::Adjustments a;
        a.extraMonthlyDeposit = dec(qPrintable(extra));
        const Sim::Outcome o = Sim::simulate(baseline("10000", "6000", realReturn), a, 5);
        // near() returns a bare bool, so the actual amount is passed along as the message to show
        // on a failure.
        QVERIFY2(near(o.netWorthAtHorizonBefore, qPrintable(before)), qPrintable(o.netWorthAtHorizonBefore.toString()));
        QVERIFY2(near(o.netWorthAtHorizonAfter, qPrintable(after)), qPrintable(o.netWorthAtHorizonAfter.toString()));
    }
};

// No application object exists while these slots run, so the simulator has to work as plain
// calculation.
QTEST_APPLESS_MAIN(TestWhatIfSimulator)
#include "tst_WhatIfSimulator.moc"
