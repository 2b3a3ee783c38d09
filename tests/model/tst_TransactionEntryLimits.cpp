#include "model/TransactionEntryLimits.h"

#include <QTest>

class TestTransactionEntryLimits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void amounts_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("just below") << "999999999.99" << true;
        QTest::newRow("the limit") << "1000000000" << true;
        QTest::newRow("a cent above") << "1000000000.01" << false;
        QTest::newRow("negative, just below") << "-999999999.99" << true;
        QTest::newRow("negative, a cent above") << "-1000000000.01" << false;
        QTest::newRow("what was saved once") << "99999999999999999.99" << false;
        QTest::newRow("zero") << "0" << true;
    }
    void amounts()
    {
        QFETCH(QString, amount);
        QFETCH(bool, accepted);
        const std::optional<Decimal> value = Decimal::parse(amount);
        QVERIFY(value);
        QCOMPARE(TransactionEntryLimits::acceptsAmount(*value), accepted);
    }

    void dates_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("first day") << QDate(1900, 1, 1) << true;
        QTest::newRow("last day") << QDate(2100, 12, 31) << true;
        QTest::newRow("day before") << QDate(1899, 12, 31) << false;
        QTest::newRow("day after") << QDate(2101, 1, 1) << false;
        QTest::newRow("year 9999") << QDate(9999, 12, 31) << false;
        QTest::newRow("today-ish") << QDate(2026, 5, 1) << true;
        QTest::newRow("no day") << QDate() << false;
    }
    void dates()
    {
        QFETCH(QDate, date);
        QFETCH(bool, accepted);
        QCOMPARE(TransactionEntryLimits::acceptsDate(date), accepted);
    }
};

QTEST_GUILESS_MAIN(TestTransactionEntryLimits)
#include "tst_TransactionEntryLimits.moc"
