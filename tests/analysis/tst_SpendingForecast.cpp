/*
 * Checks the small value rules around a spending forecast: the confidence band for a score, the
 * raw and shown texts of a band, the identity strings of expected items, and the two progress
 * shares. Each is a plain computation on values set in the test, so the tests are independent of
 * each other.
 */
#include "DecimalTesting.h"

#include "analysis/SpendingForecast.h"

#include <QTest>
#include <QTimeZone>

#include <limits>

class TestSpendingForecast : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void confidenceBands_data()
    {
        QTest::addColumn<double>("score");
        QTest::addColumn<int>("band");
        QTest::newRow("0.39") << 0.39 << int(ForecastConfidence::low);
        // The lower bounds 0.4 and 0.7 belong to the higher band.
        QTest::newRow("0.4") << 0.4 << int(ForecastConfidence::medium);
        QTest::newRow("0.69") << 0.69 << int(ForecastConfidence::medium);
        QTest::newRow("0.7") << 0.7 << int(ForecastConfidence::high);
        // Comparisons with NaN are false, so low has to be what remains when no bound is met.
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << int(ForecastConfidence::low);
        QTest::newRow("negative") << -1.0 << int(ForecastConfidence::low);
    }
    void confidenceBands()
    {
        QFETCH(double, score);
        QFETCH(int, band);
        QCOMPARE(int(forecastConfidence(score)), band);
    }

    void confidenceTexts()
    {
        QCOMPARE(fromRawValue<ForecastConfidence>(u"medium"), ForecastConfidence::medium);
        // Raw texts match by exact case, and an unknown one gives an empty optional.
        QCOMPARE(fromRawValue<ForecastConfidence>(u"Medium"), std::nullopt);
        QCOMPARE(localizationKey(ForecastConfidence::high), QStringLiteral("forecast_confidence_high"));
        QVERIFY(displayName(ForecastConfidence::high) != localizationKey(ForecastConfidence::high));
    }

    void identities_data()
    {
        QTest::addColumn<qint64>("msecs");
        QTest::addColumn<QString>("id");
        // The part after the bar is the due time in seconds since 1970. It has at least one
        // decimal, so whole seconds end in ".0", while 1500 ms becomes "1.5" and milliseconds are
        // kept in full.
        QTest::newRow("epoch") << qint64(0) << "x|0.0";
        QTest::newRow("whole seconds") << qint64(1735689600000) << "x|1735689600.0";
        QTest::newRow("fraction") << qint64(1500) << "x|1.5";
        QTest::newRow("milliseconds") << qint64(1735689600123) << "x|1735689600.123";
        // Times before 1970 keep their sign and fraction: -2500 ms is "-2.5".
        QTest::newRow("before 1970") << qint64(-2500) << "x|-2.5";
    }
    void identities()
    {
        QFETCH(qint64, msecs);
        QFETCH(QString, id);
        const QDateTime due = QDateTime::fromMSecsSinceEpoch(msecs, QTimeZone::utc());
        QCOMPARE((ExpectedCharge{QStringLiteral("x"), QStringLiteral("X"), Decimal(1), due}).id(), id);
        QCOMPARE((ExpectedIncome{QStringLiteral("x"), QStringLiteral("X"), Decimal(1), due}).id(), id);
        // The same instant seen from another zone is the same identity.
        QCOMPARE((ExpectedCharge{QStringLiteral("x"), QString(), Decimal(1), due.toTimeZone(QTimeZone("Asia/Tokyo"))}).id(), id);
        // A category forecast is identified by its category text alone, without a time.
        QCOMPARE((CategoryForecast{TransactionCategory::personalCare, {}, {}, {}}).id(), QStringLiteral("personal_care"));
    }

    void progress_data()
    {
        QTest::addColumn<int>("elapsed");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("spent");
        QTest::addColumn<QString>("total");
        QTest::addColumn<double>("month");
        QTest::addColumn<double>("spending");
        QTest::newRow("a third, three quarters") << 10 << 30 << "900" << "1200" << 1.0 / 3.0 << 0.75;
        // The two shares differ on purpose in this row: 31 / 30 is passed on above 1, while 1500 /
        // 1200 = 1.25 is capped at 1.0.
        QTest::newRow("capped") << 31 << 30 << "1500" << "1200" << 31.0 / 30.0 << 1.0;
        // A divisor of 0 gives 0.0 for either share.
        QTest::newRow("no days, no total") << 5 << 0 << "10" << "0" << 0.0 << 0.0;
    }
    void progress()
    {
        QFETCH(int, elapsed);
        QFETCH(int, days);
        QFETCH(QString, spent);
        QFETCH(QString, total);
        QFETCH(double, month);
        QFETCH(double, spending);
        SpendingForecast forecast;
        forecast.daysElapsed = elapsed;
        forecast.daysInMonth = days;
        forecast.actualSpentSoFar = *Decimal::parse(spent);
        forecast.projectedTotal = *Decimal::parse(total);
        QVERIFY(qAbs(forecast.monthProgress() - month) < 1e-12);
        QCOMPARE(forecast.spendingProgress(), spending);
    }
};

QTEST_GUILESS_MAIN(TestSpendingForecast)
#include "tst_SpendingForecast.moc"
