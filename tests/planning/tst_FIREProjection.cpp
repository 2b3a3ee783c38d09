/*
 * Checks the arithmetic of a retirement projection: the target sums, the progress towards them,
 * the years they take and the contribution needed to arrive by a given age. The tables pass whole
 * projections and use markers where no result is expected. Years are counted in two ways: in
 * closed form from the projection's own savings, and by a solver that takes a planned contribution
 * and a yearly raise. The base case is 24,000 of expenses at a rate of 4 %, a target sum of
 * 600,000.
 */
#include "planning/FIREProjection.h"

#include "DecimalTesting.h"
#include "PlanningTesting.h"

#include <QTest>

#include <cmath>
#include <limits>

using planning_testing::dec;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
// Years start at 0, so −1 cannot be mistaken for a result, and the exact comparison in
// compareYears is enough.
constexpr double none = -1;  // table marker: no value expected

// The values are listed in the field order of the aggregate, so a reordered field would silently
// change their meaning or fail to compile. The default ages leave 30 years to the target, which
// the coast and contribution rows build on.
FIREProjection projection(const char *expenses, double rate, const char *netWorth, double realReturn,
                          const char *savings, int age = 35, int target = 65)
{
    return FIREProjection{dec(expenses), rate, dec(netWorth), realReturn, dec(savings), age, target};
}

// A failed check returns from this helper alone; the calling slot goes on to its next checks with
// the failure already recorded.
void compareYears(std::optional<double> actual, double expected)
{
    if (expected == none) {
        // value_or lets the message be built even when there is no value, which is the passing
        // case.
        QVERIFY2(!actual, qPrintable(QStringLiteral("unexpected %1").arg(actual.value_or(0))));
        return;
    }
    QVERIFY(actual);
    // The tolerance covers table values rounded to seven decimals, yet still tells the closed
    // form's 14.2067 years from the solver's 14.2027.
    QVERIFY2(std::fabs(*actual - expected) < 1e-4, qPrintable(QStringLiteral("%1 vs %2").arg(*actual).arg(expected)));
}

// Expected amounts are rounded to two decimals, hence the default tolerance of a cent.
bool near(const Decimal &value, const char *expected, const char *tolerance = "0.01")
{
    return (value - dec(expected)).abs() <= dec(tolerance);
}

}  // namespace

// Lets a table column hold a whole projection.
Q_DECLARE_METATYPE(FIREProjection)

class TestFIREProjection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fiNumbersMultiplyBeforeDividing()
    {
        const FIREProjection p = projection("24000", 0.04, "0", 0.05, "0");
        // 24,000 / 0.04 = 600,000, with the lean and fat sums at 0.7 and 1.5 times that. The
        // comparisons are exact, so a rounding remainder would fail them.
        QCOMPARE(p.fiNumber(), dec("600000"));
        QCOMPARE(p.leanFINumber(), dec("420000"));
        QCOMPARE(p.fatFINumber(), dec("900000"));
    }

    void invalidInputsGiveNothing_data()
    {
        QTest::addColumn<FIREProjection>("p");
        QTest::newRow("no expenses") << projection("0", 0.04, "-5000", 0.05, "1000");
        // Net worth 0 equals the target sum of 0 here, yet the row must not count as independent
        // or coasting.
        QTest::newRow("negative expenses") << projection("-100", 0.04, "0", 0.05, "1000");
        QTest::newRow("no rate") << projection("24000", 0, "-5000", 0.05, "1000");
        QTest::newRow("NaN rate") << projection("24000", notANumber, "-5000", 0.05, "1000");
    }
    void invalidInputsGiveNothing()
    {
        QFETCH(FIREProjection, p);
        QVERIFY(!p.hasValidInputs());
        QCOMPARE(p.fiNumber(), Decimal(0));
        QCOMPARE(p.leanFINumber(), Decimal(0));
        QCOMPARE(p.coastFINumber(), Decimal(0));
        QCOMPARE(p.progress(), 0.0);
        QVERIFY(!p.yearsToFIRE());
        QVERIFY(!p.yearsToFIRE(dec("10000"), 0));
        QVERIFY(!p.estimatedFIREAge());
        QVERIFY(!p.isFinanciallyIndependent());
        QVERIFY(!p.isCoastFI());
        QVERIFY(!p.isBehindTarget());
        // Unreachable is kept for valid inputs that never arrive; with invalid inputs the missing
        // years say nothing, so this stays false.
        QVERIFY(!p.isUnreachable());
        // A negative net worth is still a gap of its own size.
        QCOMPARE(p.fiGap(), p.currentNetWorth.isNegative() ? -p.currentNetWorth : Decimal(0));
    }

    void progressAndGap_data()
    {
        QTest::addColumn<QString>("netWorth");
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("gap");
        QTest::addColumn<bool>("independent");
        QTest::newRow("quarter") << "150000" << 0.25 << "450000" << false;
        QTest::newRow("at FI") << "600000" << 1.0 << "0" << true;
        QTest::newRow("above FI") << "900000" << 1.0 << "0" << true;
        // Progress stops at 0 while the gap still includes the debt: 600,000 + 20,000.
        QTest::newRow("in debt") << "-20000" << 0.0 << "620000" << false;
    }
    void progressAndGap()
    {
        QFETCH(QString, netWorth);
        QFETCH(double, progress);
        QFETCH(QString, gap);
        QFETCH(bool, independent);
        const FIREProjection p = projection("24000", 0.04, netWorth.toLatin1().constData(), 0.05, "0");
        QCOMPARE(p.progress(), progress);
        QCOMPARE(p.fiGap(), dec(gap.toLatin1().constData()));
        QCOMPARE(p.isFinanciallyIndependent(), independent);
    }

    // In the first row, 5 % of the 600,000 target plus savings is 50,000, and 5 % of the net worth
    // plus savings is 25,000. Their ratio is 2, and ln 2 / ln 1.05 gives 14.2067 years. The age is
    // rounded up: 35 + 14.2 becomes 50.
    void closedFormYears_data()
    {
        QTest::addColumn<FIREProjection>("p");
        QTest::addColumn<double>("years");
        QTest::addColumn<int>("age");  // -1: none
        QTest::addColumn<bool>("unreachable");
        // F 600,000 throughout.
        QTest::newRow("growth and savings") << projection("24000", 0.04, "100000", 0.05, "20000") << 14.2066991 << 50
                                            << false;
        QTest::newRow("no growth, linear") << projection("24000", 0.04, "575000", 0, "10000") << 2.5 << 38 << false;
        // A negative return is treated as no growth, so the years match the row above: 25,000 /
        // 10,000 = 2.5.
        QTest::newRow("negative return, linear") << projection("24000", 0.04, "575000", -0.02, "10000") << 2.5 << 38
                                                 << false;
        QTest::newRow("no growth, no savings") << projection("24000", 0.04, "100000", 0, "0") << none << -1 << true;
        QTest::newRow("growth alone") << projection("24000", 0.04, "300000", 0.05, "0") << std::log(2.0) / std::log(1.05)
                                      << 50 << false;
        QTest::newRow("growth alone from nothing") << projection("24000", 0.04, "0", 0.05, "0") << none << -1 << true;
        // The debt grows by 25,000 a year at 5 % while savings add 20,000, so it never shrinks.
        QTest::newRow("debt beyond what savings carry")
            << projection("24000", 0.04, "-500000", 0.05, "20000") << none << -1 << true;
        QTest::newRow("at FI") << projection("24000", 0.04, "600000", 0.05, "0") << 0.0 << 35 << false;
        // Expenses and rate are valid here, so a NaN return counts as unreachable, unlike a NaN
        // rate.
        QTest::newRow("NaN return") << projection("24000", 0.04, "100000", notANumber, "20000") << none << -1 << true;
    }
    void closedFormYears()
    {
        QFETCH(FIREProjection, p);
        QFETCH(double, years);
        QFETCH(int, age);
        QFETCH(bool, unreachable);
        compareYears(p.yearsToFIRE(), years);
        QCOMPARE(p.estimatedFIREAge(), age < 0 ? std::optional<int>() : std::optional<int>(age));
        QCOMPARE(p.isUnreachable(), unreachable);
    }

    void behindTarget_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("behind");
        QTest::newRow("target 65") << 65 << false;
        QTest::newRow("target 49") << 49 << true;   // 14.2 years > 14
        QTest::newRow("target 50") << 50 << false;  // 14.2 years < 15
        // A target age below the current 35 is not reported as behind, although the target sum is
        // still years away.
        QTest::newRow("target passed") << 30 << false;
    }
    void behindTarget()
    {
        QFETCH(int, target);
        QFETCH(bool, behind);
        QCOMPARE(projection("24000", 0.04, "100000", 0.05, "20000", 35, target).isBehindTarget(), behind);
    }

    void yearsBeyondTheIntegerRangeGiveNoAge()
    {
        // 1 + r rounds to 1 in doubles; the time is astronomically long but nothing traps.
        const FIREProjection slow = projection("24000", 0.04, "100000", 1e-300, "0");
        // ln 6 / 1e-300 is about 1.8e300 years: a finite answer, hence not unreachable, but far
        // too large for an int age.
        QVERIFY(slow.yearsToFIRE() && *slow.yearsToFIRE() > 1e299);
        QVERIFY(!slow.estimatedFIREAge());
        QVERIFY(!slow.isUnreachable());

        // The years are an ordinary 14.2, but adding them to the largest int would overflow, so no
        // age is given.
        const FIREProjection p = projection("24000", 0.04, "100000", 0.05, "20000", std::numeric_limits<int>::max(), 65);
        QVERIFY(p.yearsToFIRE());
        QVERIFY(!p.estimatedFIREAge());
    }

    // The contribution comes from the argument, and the rows leave the projection's own savings at
    // 0. The last year is interpolated linearly: 350,000 at 100,000 a year takes three years and
    // half of the fourth.
    void planSolver_data()
    {
        QTest::addColumn<FIREProjection>("p");
        QTest::addColumn<QString>("contribution");
        QTest::addColumn<double>("raise");
        QTest::addColumn<double>("years");
        // F = 600,000 unless said otherwise.
        QTest::newRow("no growth, 10,000 a year, gap 25,000")
            << projection("24000", 0.04, "575000", 0, "0") << "10000" << 0.0 << 2.5;
        QTest::newRow("reached in the fourth year")
            << projection("14000", 0.04, "0", 0, "0") << "100000" << 0.0 << 3.5;  // F 350,000
        // The target is 300,000: two years bring 250,000, and the missing 50,000 is a share of the
        // third year's 225,000.
        QTest::newRow("raise grows each later year")
            << projection("12000", 0.04, "0", 0, "0") << "100000" << 0.5 << 2.0 + 50000.0 / 225000.0;  // 100k, 150k, 225k
        // After 14 years 100,000 has become 197,993. The missing 2,007 out of the fifteenth year's
        // growth of 9,900 adds 0.2027.
        QTest::newRow("compounding alone, interpolated")
            << projection("8000", 0.04, "100000", 0.05, "0") << "0" << 0.0 << 14.2027181;  // F 200,000
        QTest::newRow("within the first year") << projection("24000", 0.04, "590000", 0, "0") << "20000" << 0.0 << 0.5;
        QTest::newRow("already there") << projection("24000", 0.04, "700000", 0, "0") << "0" << 0.0 << 0.0;
        QTest::newRow("nothing moves") << projection("24000", 0.04, "100000", 0, "0") << "0" << 0.0 << none;
        QTest::newRow("nothing to grow") << projection("24000", 0.04, "0", 0.05, "0") << "0" << 0.0 << none;
        QTest::newRow("shrinking without contribution")
            << projection("24000", 0.04, "100000", -0.02, "0") << "0" << 0.0 << none;
        // At 1,000 a year the 600,000 would take 600 years; the solver gives no value rather than
        // such a number.
        QTest::newRow("a century is not enough") << projection("24000", 0.04, "0", 0, "0") << "1000" << 0.0 << none;
        QTest::newRow("invalid inputs") << projection("0", 0.04, "0", 0, "0") << "10000" << 0.0 << none;
    }
    void planSolver()
    {
        QFETCH(FIREProjection, p);
        QFETCH(QString, contribution);
        QFETCH(double, raise);
        QFETCH(double, years);
        compareYears(p.yearsToFIRE(dec(contribution.toLatin1().constData()), raise), years);
    }

    void requiredContribution_data()
    {
        QTest::addColumn<FIREProjection>("p");
        QTest::addColumn<double>("raise");
        QTest::addColumn<QString>("annual");  // empty: none
        // In 30 years at 5 %, 100,000 grows to 432,194 and leaves 167,806 to fund. A payment of 1
        // at each year's end adds up to 66.44, which makes 2,525.72 a year.
        QTest::newRow("flat contribution")
            << projection("24000", 0.04, "100000", 0.05, "0") << 0.0 << "2525.72";
        // The general formula divides by the return minus the raise, so equal rates need its
        // limit: 30 × 1.05^29 = 123.484, and 167,806 / 123.484 = 1,358.93.
        QTest::newRow("raise equal to the return")
            << projection("24000", 0.04, "100000", 0.05, "0") << 0.05 << "1358.93";
        // Dividing by a difference of 1e-10 would magnify rounding errors, so this row must agree
        // with the one above.
        QTest::newRow("raise within 1e-9 of the return")
            << projection("24000", 0.04, "100000", 0.05, "0") << 0.05 + 1e-10 << "1358.93";
        QTest::newRow("raise of 3 %") << projection("24000", 0.04, "100000", 0.05, "0") << 0.03 << "1771.34";
        // 200,000 alone grows to 864,388, so the answer is a real 0. The empty cells below mean
        // there is no answer, as when no years are left to contribute.
        QTest::newRow("compounds past FI alone") << projection("24000", 0.04, "200000", 0.05, "0") << 0.0 << "0";
        QTest::newRow("target age reached") << projection("24000", 0.04, "100000", 0.05, "0", 65, 65) << 0.0 << "";
        QTest::newRow("NaN return") << projection("24000", 0.04, "100000", notANumber, "0") << 0.0 << "";
    }
    void requiredContribution()
    {
        QFETCH(FIREProjection, p);
        QFETCH(double, raise);
        QFETCH(QString, annual);
        const std::optional<Decimal> required = p.requiredAnnualContribution(raise);
        const std::optional<Decimal> monthly = p.requiredMonthlyContribution(raise);
        if (annual.isEmpty()) {
            QVERIFY(!required);
            QVERIFY(!monthly);
            return;
        }
        QVERIFY(required);
        QVERIFY2(near(*required, annual.toLatin1().constData()), qPrintable(required->toString()));
        // The monthly amount is the annual one divided by twelve, not a separate solution with
        // monthly growth.
        QCOMPARE(*monthly, *required / Decimal(12));
    }

    void coastFINumber_data()
    {
        QTest::addColumn<FIREProjection>("p");
        QTest::addColumn<QString>("coast");
        QTest::addColumn<bool>("isCoast");
        // 600,000 / 1.05^30 = 138,826.47, the sum that would reach the target with no further
        // contributions.
        QTest::newRow("30 years at 5 %") << projection("24000", 0.04, "100000", 0.05, "0") << "138826.47" << false;
        QTest::newRow("already coasting") << projection("24000", 0.04, "140000", 0.05, "0") << "138826.47" << true;
        // A negative return is not used for discounting, which would push the sum above 600,000.
        QTest::newRow("no growth") << projection("24000", 0.04, "0", -0.01, "0") << "600000" << false;
        QTest::newRow("target passed") << projection("24000", 0.04, "0", 0.05, "0", 70, 65) << "600000" << false;
        // The growth factor overflows to infinity, so the discounted sum is 0 and a net worth of 0
        // already meets it. The inputs are valid, so this counts as coasting.
        QTest::newRow("growth beyond a double") << projection("24000", 0.04, "0", 1e300, "0") << "0" << true;
    }
    void coastFINumber()
    {
        QFETCH(FIREProjection, p);
        QFETCH(QString, coast);
        QFETCH(bool, isCoast);
        QVERIFY2(near(p.coastFINumber(), coast.toLatin1().constData()), qPrintable(p.coastFINumber().toString()));
        QCOMPARE(p.isCoastFI(), isCoast);
    }

    void annualContributionPrefersThePlan()
    {
        const FIREProjection p = projection("24000", 0.04, "0", 0.05, "9000");
        // 500 a month is 6,000 a year, and it wins over the tracked 9,000 although it is lower.
        QCOMPARE(p.annualContribution(dec("500")), dec("6000"));
        QCOMPARE(p.annualContribution(std::nullopt), dec("9000"));
    }
};

QTEST_APPLESS_MAIN(TestFIREProjection)
#include "tst_FIREProjection.moc"
