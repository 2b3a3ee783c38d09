/*
 * Checks which payments to one merchant stand out from that merchant's other payments. Each row
 * turns a list of amounts into expenses to the same payee, adds a payment in April 2025 and runs
 * the detection with 20 April as the reference date.
 */
#include "AnalysisTesting.h"

#include "analysis/AnomalyDetectionService.h"

#include <QTest>

#include <cmath>

using namespace analysistesting;

class TestAnomalyDetectionService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void figures_data()
    {
        QTest::addColumn<QStringList>("history");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("enough");
        QTest::addColumn<bool>("anomaly");
        QTest::addColumn<double>("z");
        // The mean is 20 and the population variance (100 + 100 + 400) / 3 = 200, so 60 lies 40 /
        // sqrt(200), about 2.83 deviations, above it. The 45 of the next row reaches about 1.77
        // and is not flagged.
        QTest::newRow("10, 10, 40 then 60") << QStringList{"10", "10", "40"} << "60" << true << true << 40.0 / std::sqrt(200.0);
        QTest::newRow("10, 10, 40 then 45") << QStringList{"10", "10", "40"} << "45" << true << false << 0.0;
        // Here z is about 18, so a high z alone does not make an anomaly.
        QTest::newRow("1, 1, 2 then 10") << QStringList{"1", "1", "2"} << "10" << true << false << 0.0;
        QTest::newRow("two past payments") << QStringList{"10", "40"} << "500" << false << false << 0.0;
        // Three payments are history enough, but a deviation of zero gives no usable z.
        QTest::newRow("three equal") << QStringList{"10", "10", "10"} << "500" << true << false << 0.0;
    }
    void figures()
    {
        QFETCH(QStringList, history);
        QFETCH(QString, current);
        QFETCH(bool, enough);
        QFETCH(bool, anomaly);
        QFETCH(double, z);
        QList<Transaction> list;
        for (int i = 0; i < history.size(); ++i)  // one of them after the reference month
            list.append(make(Line{at(2025, i == 0 ? 6 : i, 10), -*Decimal::parse(history[i]), QStringLiteral("Garage")}));
        list.append(make(Line{at(2025, 4, 10), -*Decimal::parse(current), QStringLiteral("Garage")}));
        const AnomalyDetectionResult result = AnomalyDetectionService().detect(list, at(2025, 4, 20));
        QCOMPARE(result.hasEnoughHistory, enough);
        QCOMPARE(result.anomalies.size(), anomaly ? 1 : 0);
        if (anomaly) {
            QVERIFY(qAbs(result.anomalies[0].zScore - z) < 1e-9);
            // The mean of 10, 10 and 40; the median would be 10.
            QCOMPARE(result.anomalies[0].typicalAmount, dec("20"));
            QCOMPARE(result.anomalies[0].merchantKey, QStringLiteral("garage"));
        }
    }
};

QTEST_GUILESS_MAIN(TestAnomalyDetectionService)
#include "tst_AnomalyDetectionService.moc"
