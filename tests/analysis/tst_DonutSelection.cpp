/*
 * Checks which slice of a donut a value along the running total falls in. Slices of 10, 20 and 30
 * end at 10, 30 and 60, and the first slice whose end is not below the value is chosen.
 */
#include "analysis/DonutSelection.h"

#include <QTest>

#include <limits>

class TestDonutSelection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sliceIndex_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QList<double>>("slices");
        QTest::addColumn<int>("index");  // -1: none
        const QList<double> slices = {10, 20, 30};
        QTest::newRow("0") << 0.0 << slices << 0;
        QTest::newRow("10, on the edge") << 10.0 << slices << 0;
        QTest::newRow("10.5") << 10.5 << slices << 1;
        QTest::newRow("30") << 30.0 << slices << 1;
        QTest::newRow("60, the total") << 60.0 << slices << 2;
        // Past the total the last slice is kept, while a negative value or NaN selects none.
        QTest::newRow("75, beyond") << 75.0 << slices << 2;
        QTest::newRow("-1") << -1.0 << slices << -1;
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << slices << -1;
        QTest::newRow("no slices") << 5.0 << QList<double>() << -1;
        // The value 0 already meets the end of the empty slice, so it wins over the slice of 5.
        QTest::newRow("empty first slice") << 0.0 << QList<double>{0, 5} << 0;
    }
    void sliceIndex()
    {
        QFETCH(double, value);
        QFETCH(QList<double>, slices);
        QFETCH(int, index);
        const std::optional<qsizetype> found = DonutSelection::sliceIndex(value, slices);
        QCOMPARE(found ? int(*found) : -1, index);
    }
};

QTEST_GUILESS_MAIN(TestDonutSelection)
#include "tst_DonutSelection.moc"
