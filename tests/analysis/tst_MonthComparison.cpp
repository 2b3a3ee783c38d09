/*
 * Checks the comparison of one month with an earlier one, and the plain totals of a filtered
 * selection. MonthComparison takes the current rows first and the earlier rows second, sums both
 * under the same kind of rules and derives the relative changes from them.
 * FilteredSelectionSummary adds up whatever it is given, so the two can differ for the same rows.
 */
#include "AnalysisTesting.h"

#include "analysis/FilteredSelectionSummary.h"
#include "analysis/MonthComparison.h"

#include <QTest>

using namespace analysistesting;
using C = TransactionCategory;

class TestMonthComparison : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void relativeChange_data()
    {
        QTest::addColumn<QString>("baseline");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("present");
        QTest::addColumn<double>("change");
        QTest::newRow("income up") << "1000" << "1200" << true << 0.2;
        QTest::newRow("spending halved") << "1000" << "500" << true << -0.5;
        // (-100 - (-200)) / 200 = 0.5. Dividing by the size of the baseline and not by its signed
        // value makes a smaller deficit read as a rise.
        QTest::newRow("net improves") << "-200" << "-100" << true << 0.5;
        QTest::newRow("net to zero") << "300" << "0" << true << -1.0;
        // Nothing can be expressed relative to zero, so the result is absent and the last column
        // is not compared.
        QTest::newRow("zero baseline") << "0" << "50" << false << 0.0;
    }
    void relativeChange()
    {
        QFETCH(QString, baseline);
        QFETCH(QString, current);
        QFETCH(bool, present);
        QFETCH(double, change);
        const std::optional<double> result =
            MonthComparison::relativeChange(*Decimal::parse(baseline), *Decimal::parse(current));
        QCOMPARE(result.has_value(), present);
        if (present)
            QVERIFY(qAbs(*result - change) < 1e-12);
    }

    void summingRules()
    {
        Line goal{at(2025, 3, 5), dec("-100"), QStringLiteral("Bank"), C::groceries};
        // Without this link the row would count as 100 of grocery spending.
        goal.linkedGoalId = QUuid::createUuid();
        const QList<Transaction> current = {
            make(at(2025, 3, 1), "50", QStringLiteral("Shop"), C::refunds),
            make(at(2025, 3, 1), "-40", QStringLiteral("Shop"), C::refunds),
            make(at(2025, 3, 1), "-30", QStringLiteral("Shop")),
            make(at(2025, 3, 1), "-20", QStringLiteral("Shop"), C::transfers),
            make(at(2025, 3, 1), "-20", QStringLiteral("Shop"), C::savings),
            make(goal),
        };
        const MonthComparison comparison(current, {make(at(2025, 2, 1), "100", QStringLiteral("Boss"))});
        // The refund of 50 is income; the row of -40 in the same category does not lower it and is
        // not spending either.
        QCOMPARE(comparison.income, dec("50"));
        // Only the uncategorised -30 is left once transfers, savings and the goal row are out.
        QCOMPARE(comparison.spending, dec("30"));
        // The earlier month has no spending, hence no change for it. Its income of 100 drops to
        // 50, a change of -0.5, so adding 0.5 below must give about zero.
        QCOMPARE(comparison.spendingChange(), std::nullopt);
        QVERIFY(qAbs(*comparison.incomeChange() + 0.5) < 1e-12);
        QCOMPARE(MonthComparison({}, {}), MonthComparison());
        QCOMPARE(MonthComparison().netChange(), std::nullopt);
    }

    void selectionSummary()
    {
        const QList<Transaction> list = {make(at(2025, 3, 1), "100", QStringLiteral("a")),
                                         make(at(2025, 3, 1), "-30", QStringLiteral("b"), C::transfers),
                                         make(at(2025, 3, 1), "0", QStringLiteral("c")),
                                         make(at(2025, 3, 1), "-20", QStringLiteral("d"))};
        const FilteredSelectionSummary summary(list);
        QCOMPARE(summary.count, 4);
        QCOMPARE(summary.incoming, dec("100"));
        // The transfer does count here: 30 + 20 = 50. The row of zero adds to the count alone.
        QCOMPARE(summary.outgoing, dec("50"));
        QCOMPARE(summary.net(), dec("50"));
        QCOMPARE(FilteredSelectionSummary(QList<Transaction>()), FilteredSelectionSummary());
    }
};

QTEST_GUILESS_MAIN(TestMonthComparison)
#include "tst_MonthComparison.moc"
