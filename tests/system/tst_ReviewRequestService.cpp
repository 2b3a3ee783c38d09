/*
 * Drives the review gate with a stored flag, a count of active days and a count of transactions,
 * and reads the outcome from its log. The log is needed because requestReviewIfEligible returns
 * false in each row, even with both thresholds met. Each case uses its own temporary settings
 * file, and the capture starts before the request so that no line is lost.
 */
#include "system/ReviewRequestService.h"

#include "backend/UsageAnalytics.h"
#include "core/SettingsStore.h"

#include "../support/StoreTesting.h"

#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Only the day count matters to these tests. isEnabled() returns false, so the rows that pass also
// show that the gate uses the count while analytics is off.
class FixedDays final : public UsageAnalytics
{
public:
    int days = 0;
    bool isEnabled() const override { return false; }
    void setEnabled(bool) override {}
    void configure() override {}
    void trackAppOpen() override {}
    int totalActiveDays() const override { return days; }
    int activeStreak() const override { return 0; }
};

} // namespace

// The rating gate: the stored flag first (silent), then both thresholds (one line naming
// both counts), then the platform, which offers no prompt.
class TestReviewRequestService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Lets the category's debug lines through for the whole run; if they were filtered out, the
    // captured lists would be empty.
    void initTestCase() { QLoggingCategory::setFilterRules(u"ReviewRequest.debug=true"_qs); }

    void gate_data()
    {
        QTest::addColumn<bool>("requested");
        QTest::addColumn<int>("days");
        QTest::addColumn<qint64>("transactions");
        QTest::addColumn<QStringList>("lines");
        // The furthest outcome the gate reaches: this line means that the flag and both thresholds
        // let the request pass.
        const QStringList skipped{u"Review prompt skipped: not offered on this system"_qs};
        // 10 days and 500 transactions would pass both thresholds, so the silence can come only
        // from the flag.
        QTest::newRow("asked before") << true << 10 << qint64(500) << QStringList();
        QTest::newRow("two days") << false << 2 << qint64(500) << QStringList{u"Review gate not met: activeDays=2 txCount=500"_qs};
        // Three days are enough, so the missing 25th transaction alone stops this one.
        QTest::newRow("24 transactions") << false << 3 << qint64(24) << QStringList{u"Review gate not met: activeDays=3 txCount=24"_qs};
        QTest::newRow("both short") << false << 0 << qint64(0) << QStringList{u"Review gate not met: activeDays=0 txCount=0"_qs};
        // Both limits are inclusive: 3 days and 25 transactions pass.
        QTest::newRow("just met") << false << 3 << qint64(25) << skipped;
        QTest::newRow("well met") << false << 90 << qint64(100000) << skipped;
    }
    void gate()
    {
        QFETCH(bool, requested);
        QFETCH(int, days);
        QFETCH(qint64, transactions);
        QFETCH(QStringList, lines);
        QTemporaryDir dir;
        SettingsStore settings(dir.filePath(u"settings.json"_qs));
        // Written only when the row asks for it, so that the last check can tell an absent key
        // from one stored by the gate.
        if (requested)
            settings.setBool(u"onboarding_review_requested"_qs, true);
        auto analytics = std::make_shared<FixedDays>();
        analytics->days = days;
        ReviewRequestService gate(settings, analytics);
        LogCapture log("ReviewRequest");
        QVERIFY(!gate.requestReviewIfEligible(transactions));
        QCOMPARE(log.messages(), lines);
        // The flag is never written by the gate.
        QCOMPARE(settings.contains(u"onboarding_review_requested"_qs), requested);
    }

    void resetLetsTheThresholdsDecide()
    {
        QTemporaryDir dir;
        SettingsStore settings(dir.filePath(u"settings.json"_qs));
        settings.setBool(u"onboarding_review_requested"_qs, true);
        auto analytics = std::make_shared<FixedDays>();
        analytics->days = 5;
        ReviewRequestService gate(settings, analytics);
        QVERIFY(gate.hasRequestedReview());
        gate.resetReviewRequest();
        QVERIFY(!gate.hasRequestedReview());
        LogCapture log("ReviewRequest");
        // 5 days and 30 transactions meet both limits, so the logged line proves that the flag no
        // longer blocks.
        gate.requestReviewIfAppropriate(30);
        QCOMPARE(log.messages(), QStringList{u"Review prompt skipped: not offered on this system"_qs});
    }
};

QTEST_GUILESS_MAIN(TestReviewRequestService)
#include "tst_ReviewRequestService.moc"
