/*
 * Checks how monthly spending and income averages are drawn from a list of transactions, and how a
 * projection is put together from them. The averages look at the three calendar months before the
 * month of the reference date, and each sum is divided by the number of months that hold a line of
 * its kind. The table feeds the same lines, date and zone to both averages, and the projection
 * slot then checks that the annual figures are twelve times the monthly ones.
 */
#include "planning/FIRECalculatorService.h"

#include "DecimalTesting.h"
#include "PlanningTesting.h"

#include <QTest>

using namespace planning_testing;
using Cat = TransactionCategory;

namespace {

// Mid-June, so the window runs from 1 March to the end of May.
const QDateTime reference = at(2025, 6, 15);

}  // namespace

class TestFIRECalculatorService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void averages_data()
    {
        QTest::addColumn<QList<Transaction>>("lines");
        QTest::addColumn<QDateTime>("referenceDate");
        QTest::addColumn<QString>("expenses");
        QTest::addColumn<QString>("income");

        const QUuid goal = QUuid::createUuid();
        // Spending is 6,000 over three months, so 2,000. Income has one line in one month, so its
        // 3,000 is not divided by three.
        QTest::newRow("three months") << QList<Transaction>{line(at(2025, 3, 3), "-1000", Cat::groceries),
                                                            line(at(2025, 4, 3), "-2000", Cat::housing),
                                                            line(at(2025, 5, 3), "-3000"),
                                                            line(at(2025, 5, 25), "3000", Cat::salary)}
                                      << reference << "2000" << "3000";
        // March is empty, so 1,200 is divided by two.
        QTest::newRow("a month without data does not count")
            << QList<Transaction>{line(at(2025, 4, 3), "-900", Cat::groceries), line(at(2025, 5, 3), "-300")}
            << reference << "600" << "0";
        // The lines left out in March and April must not make those months count either: the 100
        // spent in May stays 100 instead of becoming 33.33.
        QTest::newRow("transfers, savings and goal links count nowhere")
            << QList<Transaction>{line(at(2025, 3, 3), "-500", Cat::transfers), line(at(2025, 3, 4), "800", Cat::savings),
                                  line(at(2025, 4, 3), "-400", Cat::groceries, goal),
                                  line(at(2025, 4, 4), "700", std::nullopt, goal),
                                  line(at(2025, 5, 3), "-100", Cat::groceries), line(at(2025, 5, 4), "250")}
            << reference << "100" << "250";
        // A negative amount in an income category is left out of spending, and it does not turn
        // the income average negative either.
        QTest::newRow("income categories are never spending")
            << QList<Transaction>{line(at(2025, 5, 3), "-40", Cat::refunds), line(at(2025, 5, 4), "-60", Cat::salary),
                                  line(at(2025, 5, 5), "-10", Cat::restaurants)}
            << reference << "10" << "0";
        QTest::newRow("uncategorised counts both ways")
            << QList<Transaction>{line(at(2025, 5, 3), "-75"), line(at(2025, 5, 4), "125")} << reference << "75" << "125";
        QTest::newRow("three empty months") << QList<Transaction>{line(at(2025, 6, 1), "-75"), line(at(2025, 2, 28), "-5")}
                                            << reference << "0" << "0";
        // The first second of 1 March and the last of 31 May both count, giving (30 + 60) / 2 =
        // 45. The two lines of 1,000 lie just outside, so an edge off by a second would change the
        // result visibly.
        QTest::newRow("window edges")
            << QList<Transaction>{line(at(2025, 3, 1, QTime(0, 0)), "-30"), line(at(2025, 2, 28, QTime(23, 59, 59)), "-1000"),
                                  line(at(2025, 6, 1, QTime(0, 0)), "-1000"), line(at(2025, 5, 31, QTime(23, 59, 59)), "-60")}
            << reference << "45" << "0";
        // The reference's own month stays out even when it is all but over.
        QTest::newRow("reference on the last moment of its month")
            << QList<Transaction>{line(at(2025, 6, 30, QTime(10, 0)), "-1000"), line(at(2025, 4, 30), "-20")}
            << at(2025, 6, 30, QTime(23, 59, 59)) << "20" << "0";
        // Midnight on 1 February gives November to January, 60 / 3 = 20.
        QTest::newRow("across the new year")
            << QList<Transaction>{line(at(2024, 11, 20), "-10"), line(at(2024, 12, 20), "-20"), line(at(2025, 1, 20), "-30")}
            << at(2025, 2, 1, QTime(0, 0)) << "20" << "0";
        // The step back lands on 28 February, and the window still opens on the 1st of that month
        // and closes with April: (90 + 1,000) / 2 = 545.
        QTest::newRow("day clamped at the month's end")
            << QList<Transaction>{line(at(2025, 2, 27), "-90"), line(at(2025, 3, 2), "-1000")}
            << at(2025, 5, 31) << "545" << "0";  // 31 May back three months is February
    }
    void averages()
    {
        QFETCH(QList<Transaction>, lines);
        QFETCH(QDateTime, referenceDate);
        QFETCH(QString, expenses);
        QFETCH(QString, income);
        // at() builds its dates in the system zone, so months must be cut in that same zone, or
        // the rows at the window edges would shift.
        const QTimeZone zone = QTimeZone::systemTimeZone();
        QCOMPARE(FIRECalculatorService::averageMonthlyExpenses(lines, referenceDate, zone), dec(qPrintable(expenses)));
        QCOMPARE(FIRECalculatorService::averageMonthlyIncome(lines, referenceDate, zone), dec(qPrintable(income)));
    }

    void averagesFollowTheCalendarNotTheProcessZone()
    {
        // 31 May 23:30 in Brussels is already 1 June in Tokyo (the reference month there).
        const QTimeZone brussels("Europe/Brussels");
        const QTimeZone tokyo("Asia/Tokyo");
        const QDateTime lateMay(QDate(2025, 5, 31), QTime(23, 30), brussels);
        // Noon in Brussels is 19:00 on the same day in Tokyo, so both zones agree on the reference
        // month and just the line changes month.
        const QDateTime ref(QDate(2025, 6, 20), QTime(12, 0), brussels);
        const QList<Transaction> lines{line(lateMay, "-80")};
        QCOMPARE(FIRECalculatorService::averageMonthlyExpenses(lines, ref, brussels), dec("80"));
        QCOMPARE(FIRECalculatorService::averageMonthlyExpenses(lines, ref, tokyo), Decimal(0));
    }

    void projectionTakesSavingsFromTheAverages_data()
    {
        QTest::addColumn<QString>("override");
        QTest::addColumn<QString>("spent");
        QTest::addColumn<QString>("earned");
        QTest::addColumn<QString>("annualExpenses");
        QTest::addColumn<QString>("annualSavings");
        // Savings are 12 × (3,000 − 2,000) = 12,000 from the tracked lines. The override replaces
        // the annual expenses alone; taking it into the savings would give 6,000.
        QTest::newRow("override keeps the tracked savings") << "30000" << "-2000" << "3000" << "30000" << "12000";
        QTest::newRow("tracked expenses") << "" << "-2000" << "3000" << "24000" << "12000";
        // 12 × (2,000 − 3,000) would be −12,000, but savings stop at 0.
        QTest::newRow("spending above income saves nothing") << "" << "-3000" << "2000" << "36000" << "0";
    }
    void projectionTakesSavingsFromTheAverages()
    {
        QFETCH(QString, override);
        QFETCH(QString, spent);
        QFETCH(QString, earned);
        QFETCH(QString, annualExpenses);
        QFETCH(QString, annualSavings);
        QList<Transaction> lines;
        // The same pair of lines in each month of the window makes the averages equal to one
        // month's amounts.
        for (int month = 3; month <= 5; ++month) {
            lines.append(line(at(2025, month, 2), qPrintable(spent), Cat::groceries));
            lines.append(line(at(2025, month, 25), qPrintable(earned), Cat::salary));
        }
        const std::optional<Decimal> expensesOverride =
            override.isEmpty() ? std::nullopt : std::optional<Decimal>(dec(qPrintable(override)));
        const FIREProjection p = FIRECalculatorService::projection(lines, dec("50000"), 0.04, 0.05, 40, 60,
                                                                   expensesOverride, reference);
        QCOMPARE(p.annualExpenses, dec(qPrintable(annualExpenses)));
        QCOMPARE(p.annualSavings, dec(qPrintable(annualSavings)));
        QCOMPARE(p.currentNetWorth, dec("50000"));
        QCOMPARE(p.withdrawalRate, 0.04);
        QCOMPARE(p.realReturn, 0.05);
        QCOMPARE(p.currentAge, 40);
        QCOMPARE(p.targetRetirementAge, 60);
    }
};

// The slots just compute, so no application object is created. The moc include below is needed
// because a Q_OBJECT class is defined in a .cpp file.
QTEST_APPLESS_MAIN(TestFIRECalculatorService)
#include "tst_FIRECalculatorService.moc"
