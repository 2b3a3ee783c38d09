/*
 * Checks how a monthly income is estimated, either from past ledger lines or from recurring
 * series, and how a custom amount kept in the settings overrides the estimate. Detection stores
 * its result in the service, and the effective income is the custom value if there is one,
 * otherwise the detected one. The custom value is loaded when a service is constructed, so tests
 * prepare the settings first and build the service afterwards. Change signals are counted to show
 * that equal values are not announced again.
 */
#include "core/SettingsStore.h"
#include "planning/IncomeDetectionService.h"

#include "DecimalTesting.h"
#include "PlanningTesting.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace planning_testing;
using Cat = TransactionCategory;

namespace {

const QString key = QString::fromLatin1(IncomeDetectionService::customMonthlyIncomeKey);

RecurringTransaction series(RecurrenceFrequency frequency, const char *amount, bool active = true)
{
    return RecurringTransaction(QUuid::createUuid(), QStringLiteral("employer"), frequency, dec(amount), std::nullopt,
                                at(2025, 5, 25), at(2025, 6, 25), 6, 0.9, active, std::nullopt);
}

}  // namespace

Q_DECLARE_METATYPE(RecurringTransaction)

class TestIncomeDetectionService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test, so the pointer refers to the settings of the newly initialised
    // fixture.
    void init()
    {
        m_fixture.init();
        m_settings = &m_fixture.settings();
    }
    void cleanup() { m_fixture.cleanup(); }

    // Rows are measured from 15 June 2025. The first pass covers 1 December up to, but not
    // including, 1 June and divides the sum by the months from the first one with income through
    // May. If it finds nothing, a second pass takes the income from June on, undivided.
    void detection_data()
    {
        QTest::addColumn<QList<Transaction>>("lines");
        QTest::addColumn<QString>("detected");
        const QUuid goal = QUuid::createUuid();
        // Counting starts in February, the first month with income: 8000 / 4, not 8000 / 6.
        QTest::newRow("four months from February")
            << QList<Transaction>{line(at(2025, 2, 25), "2000"), line(at(2025, 3, 25), "2000"),
                                  line(at(2025, 4, 25), "2000"), line(at(2025, 5, 25), "2000")}
            << "2000";
        // 4000 / 6: the empty months between December and May count too.
        QTest::newRow("December and May: six months")
            << QList<Transaction>{line(at(2024, 12, 25), "2000", Cat::salary), line(at(2025, 5, 25), "2000", Cat::salary)}
            << "666.66666666666666666666666666666666667";
        QTest::newRow("the reference month is left out")
            << QList<Transaction>{line(at(2025, 5, 25), "2000"), line(at(2025, 6, 1), "900")} << "2000";
        QTest::newRow("only the reference month: taken whole")
            << QList<Transaction>{line(at(2025, 6, 1), "2500")} << "2500";
        // 2500 + 500, not averaged over June and August. The 77 lies before the window and stays
        // out.
        QTest::newRow("later-dated income also counts in the second pass")
            << QList<Transaction>{line(at(2025, 6, 1), "2500"), line(at(2025, 8, 1), "500"), line(at(2024, 11, 30), "77")}
            << "3000";
        // Just the refund of 300 in April is left, spread over April and May.
        QTest::newRow("transfers, savings, goal links and spending never count")
            << QList<Transaction>{line(at(2025, 5, 2), "900", Cat::transfers), line(at(2025, 5, 3), "900", Cat::savings),
                                  line(at(2025, 5, 4), "900", std::nullopt, goal), line(at(2025, 5, 5), "-900"),
                                  line(at(2025, 4, 5), "300", Cat::refunds)}
            << "150";
        // The start is inclusive: 1200 / 6. One second earlier, in the next row, gives 0.
        QTest::newRow("window start counts") << QList<Transaction>{line(at(2024, 12, 1, QTime(0, 0)), "1200")} << "200";
        QTest::newRow("before the window start")
            << QList<Transaction>{line(at(2024, 11, 30, QTime(23, 59, 59)), "1200")} << "0";
        QTest::newRow("window end belongs to the second pass")
            << QList<Transaction>{line(at(2025, 6, 1, QTime(0, 0)), "1200")} << "1200";
        QTest::newRow("nothing") << QList<Transaction>{} << "0";
    }
    void detection()
    {
        QFETCH(QList<Transaction>, lines);
        QFETCH(QString, detected);
        IncomeDetectionService service(*m_settings);
        const Decimal result = service.detectIncome(lines, at(2025, 6, 15), QTimeZone::systemTimeZone());
        QCOMPARE(result, dec(qPrintable(detected)));
        // With no custom income set, the effective value follows the detected one.
        QCOMPARE(service.detectedMonthlyIncome(), result);
        QCOMPARE(service.effectiveMonthlyIncome(), result);
    }

    void detectionIsCutInTheCalendarsMonths()
    {
        // 1 December 00:30 in Brussels is still 30 November in London: outside the window there.
        const QTimeZone brussels("Europe/Brussels");
        const QDateTime earlyDecember(QDate(2024, 12, 1), QTime(0, 30), brussels);
        const QDateTime ref(QDate(2025, 6, 15), QTime(12, 0), brussels);
        IncomeDetectionService service(*m_settings);
        QCOMPARE(service.detectIncome({line(earlyDecember, "600")}, ref, brussels), dec("100"));
        QCOMPARE(service.detectIncome({line(earlyDecember, "600")}, ref, QTimeZone("Europe/London")), Decimal(0));
    }

    // Each series is converted to a monthly amount and the results are added up. Weekly 100 gives
    // about 433.33 (52 weeks / 12 months) and yearly 1200 gives 100.
    void recurringIncome_data()
    {
        QTest::addColumn<QList<RecurringTransaction>>("series");
        QTest::addColumn<QString>("detected");
        using F = RecurrenceFrequency;
        QTest::newRow("weekly 100 and yearly 1,200")
            << QList<RecurringTransaction>{series(F::weekly, "100"), series(F::yearly, "1200")} << "533.3333333333333";
        // Monthly 50 stays 50 and quarterly 300 adds 100. The uneven last digits come from the
        // rounded two-week factor, so the expected text has to keep them.
        QTest::newRow("every two weeks, monthly, quarterly")
            << QList<RecurringTransaction>{series(F::biWeekly, "1200"), series(F::monthly, "50"), series(F::quarterly, "300")}
            << "2749.9999999999998";  // 1200 x 2.1666666666666665, not 2,600
        QTest::newRow("inactive, outgoing and zero series add nothing")
            << QList<RecurringTransaction>{series(F::monthly, "2000", false), series(F::monthly, "-40"),
                                           series(F::monthly, "0"), series(F::monthly, "10")}
            << "10";
        QTest::newRow("none") << QList<RecurringTransaction>{} << "0";
    }
    void recurringIncome()
    {
        QFETCH(QList<RecurringTransaction>, series);
        QFETCH(QString, detected);
        IncomeDetectionService service(*m_settings);
        QCOMPARE(service.detectIncome(series), dec(qPrintable(detected)));
        QCOMPARE(service.detectedMonthlyIncome(), dec(qPrintable(detected)));
    }

    // A stored value of 0 or less is dropped on loading, although setCustomMonthlyIncome() accepts
    // 0 while the service is running.
    void storedCustomIncome_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<std::optional<Decimal>>("loaded");
        QTest::newRow("2500") << QVariant(2500.0) << std::optional<Decimal>(dec("2500"));
        QTest::newRow("0 is ignored") << QVariant(0.0) << std::optional<Decimal>();
        QTest::newRow("negative is ignored") << QVariant(-10.0) << std::optional<Decimal>();
        QTest::newRow("missing") << QVariant() << std::optional<Decimal>();
    }
    void storedCustomIncome()
    {
        QFETCH(QVariant, stored);
        QFETCH(std::optional<Decimal>, loaded);
        // An invalid QVariant stands for a key that was never written.
        if (stored.isValid())
            QVERIFY(m_settings->setValue(key, stored));
        IncomeDetectionService service(*m_settings);
        QCOMPARE(service.customMonthlyIncome(), loaded);
        service.detectIncome({line(at(2025, 5, 25), "1800")}, at(2025, 6, 15), QTimeZone::systemTimeZone());
        // The fallback of 1800 is May's income divided by one month.
        QCOMPARE(service.effectiveMonthlyIncome(), loaded ? *loaded : dec("1800"));
    }

    void anInfiniteStoredIncomeIsIgnored()
    {
        // The file may not hold an infinity; a launch argument can ("1e999").
        SettingsStore overlaid(m_fixture.filePath(QStringLiteral("other.json")),
                               {QStringLiteral("tillwise"), QLatin1Char('-') + key, QStringLiteral("1e999")});
        // Confirms that the overlay really yields an infinity; otherwise the next check could pass
        // because the key is simply missing.
        QVERIFY(std::isinf(overlaid.doubleValue(key)));
        QVERIFY(!IncomeDetectionService(overlaid).customMonthlyIncome());
    }

    // The signal count runs 1 for 2500, still 1 for the equal 2500.00, 2 for 0 and 3 for clearing.
    void customIncomeIsWrittenOnEveryAssignment()
    {
        IncomeDetectionService service(*m_settings);
        QSignalSpy changed(&service, &IncomeDetectionService::customMonthlyIncomeChanged);
        QVERIFY(service.setCustomMonthlyIncome(dec("2500")));
        QCOMPARE(m_settings->doubleValue(key), 2500.0);
        // Removed without the service knowing, so the key can return only if the equal value is
        // really written.
        QVERIFY(m_settings->remove(key));
        QVERIFY(service.setCustomMonthlyIncome(dec("2500.00")));  // equal: written, not announced
        QVERIFY(m_settings->contains(key));
        QCOMPARE(changed.count(), 1);
        // Any custom value wins, 0 included.
        QVERIFY(service.setCustomMonthlyIncome(Decimal(0)));
        QCOMPARE(service.effectiveMonthlyIncome(), Decimal(0));
        QVERIFY(service.clearCustomIncome());
        QVERIFY(!m_settings->contains(key));
        QVERIFY(!service.customMonthlyIncome());
        QCOMPARE(changed.count(), 3);
        QVERIFY(!IncomeDetectionService(*m_settings).customMonthlyIncome());
    }

    void detectedIncomeAnnouncesOnlyAChange()
    {
        IncomeDetectionService service(*m_settings);
        QSignalSpy changed(&service, &IncomeDetectionService::detectedMonthlyIncomeChanged);
        const QList<Transaction> lines{line(at(2025, 5, 25), "1800")};
        service.detectIncome(lines, at(2025, 6, 15), QTimeZone::systemTimeZone());
        // One day later the window is the same, so the result is again 1800 and no second signal
        // follows.
        service.detectIncome(lines, at(2025, 6, 16), QTimeZone::systemTimeZone());
        QCOMPARE(changed.count(), 1);
    }

private:
    planning_testing::SettingsFixture m_fixture;
    // Not owned: points to the store of m_fixture and is set by init() before each test.
    SettingsStore *m_settings = nullptr;
};

QTEST_GUILESS_MAIN(TestIncomeDetectionService)
#include "tst_IncomeDetectionService.moc"
