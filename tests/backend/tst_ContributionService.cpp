/*
 * Checks how category corrections are turned into rows and posted for the signed-in user, and how
 * that user's statistics are read back. submit() takes a finished contribution and filters it,
 * while submitCorrection() first finds out who the user is from the client's session. Both return
 * at once, so the tests run the event loop until the insert has ended and then compare the
 * service's counters with what the fake backend received. Both services report failures through
 * lastError.
 */
#include "backend/AuthSessionStore.h"
#include "backend/BackendErrors.h"
#include "backend/ContributionService.h"
#include "backend/LiveSupabaseClient.h"
#include "model/TransactionCategory.h"

#include "../support/BackendTesting.h"
#include "../support/FutureTesting.h"
#include "../support/StoreTesting.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

// Needed for the rank column below, where an absent rank must differ from a rank of 0.
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// The service works on the client, and the client on the backend's URL and the store, so the
// members have to be built in this order.
struct Fixture
{
    FakeSupabaseBackend backend;
    std::shared_ptr<EphemeralSessionStorage> store = std::make_shared<EphemeralSessionStorage>();
    LiveSupabaseClient client{backend.url(), QString::fromLatin1(FakeSupabaseBackend::anonKey), store};
    FakeSupabaseBackend::User user{QUuid::createUuid(), {}};
    ContributionService service{client};

    // Signs in by planting a session in the shared store, without a sign-in request. A lifetime of
    // 0 gives a session that has already expired.
    bool signIn(int lifetime = 3600)
    {
        return waitFor(store->store(client.sessionKey(), backend.issueSession(user, lifetime)));
    }
    // Fills in the same user, merchant and versions on each call, so two corrections with equal
    // categories compare equal after a round trip through JSON.
    Contribution correction(const QString &from, const QString &to) const
    {
        Contribution c;
        c.userId = user.id;
        c.merchantKey = u"colruyt"_qs;
        c.originalCategory = from;
        c.suggestedCategory = to;
        c.modelVersion = u"4.6.1"_qs;
        c.appVersion = ContributionService::appVersion();
        return c;
    }
    // Runs the event loop until the service has no insert running.
    bool settled()
    {
        QElapsedTimer timer;
        timer.start();
        // Lets work queued by submit() start before the flag is read for the first time.
        QCoreApplication::processEvents();
        // The 10 second limit turns an insert that hangs into a failed check instead of a test
        // that does not end.
        while (service.isSubmitting() && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return !service.isSubmitting();
    }
};

} // namespace

// Corrections shared as rows of "contributions", only for the signed-in user and never
// for transfers or savings; the user's statistics read back.
class TestContributionService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowHasTheSevenKeys()
    {
        Fixture f;
        const QJsonObject row = ContributionService::toJson(f.correction(u"groceries"_qs, u"restaurants"_qs));
        // The keys come back sorted, hence the alphabetical order here; a renamed or additional
        // column would break the comparison.
        QCOMPARE(row.keys(), (QStringList{u"app_version"_qs, u"contribution_type"_qs, u"merchant_key"_qs, u"model_version"_qs,
                                          u"original_category"_qs, u"suggested_category"_qs, u"user_id"_qs}));
        QCOMPARE(row.value(u"contribution_type"_qs).toString(), u"correction"_qs);
        // The id is written without braces and in capitals, the same form the statistics filter
        // uses.
        QCOMPARE(row.value(u"user_id"_qs).toString(), f.user.id.toString(QUuid::WithoutBraces).toUpper());
        // An empty original category leaves the key out of the row instead of sending an empty
        // string.
        Contribution noOriginal = f.correction(QString(), u"restaurants"_qs);
        QVERIFY(!ContributionService::toJson(noOriginal).contains(u"original_category"_qs));
        QCOMPARE(ContributionService::fromJson(row), std::optional(f.correction(u"groceries"_qs, u"restaurants"_qs)));
        QJsonObject proposal = row;
        // A row of another contribution type is refused when read, not taken for a correction.
        proposal.insert(u"contribution_type"_qs, u"Proposal"_qs);
        QVERIFY(!ContributionService::fromJson(proposal));
        QCOMPARE(ContributionService::appVersion(), QStringLiteral(TILLWISE_VERSION));
    }

    void signedInCorrectionIsInserted()
    {
        Fixture f;
        QVERIFY(f.signIn());
        f.service.submit(f.correction(u"groceries"_qs, u"restaurants"_qs));
        QVERIFY(f.settled());
        QCOMPARE(f.service.submittedCount(), 1);
        QVERIFY(!f.service.lastError());
        QCOMPARE(f.backend.rows(u"contributions"_qs).size(), 1);
    }

    // The filter looks at both ends: a correction is held back when transfers or savings is the
    // old or the new category, and also when nothing changes.
    void notShared_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("same category") << u"groceries"_qs << u"groceries"_qs;
        QTest::newRow("to transfers") << u"groceries"_qs << rawValue(TransactionCategory::transfers);
        QTest::newRow("from transfers") << rawValue(TransactionCategory::transfers) << u"groceries"_qs;
        QTest::newRow("to savings") << u"other"_qs << rawValue(TransactionCategory::savings);
        QTest::newRow("from savings") << rawValue(TransactionCategory::savings) << u"other"_qs;
    }
    void notShared()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        Fixture f;
        QVERIFY(f.signIn());
        f.service.submit(f.correction(from, to));
        QVERIFY(f.settled());
        // Counts the requests themselves, so a row that was sent and then refused by the backend
        // would still fail the test.
        QCOMPARE(f.backend.requestsTo(FakeSupabaseBackend::Route::restPost), 0);
        QCOMPARE(f.service.submittedCount(), 0);
    }

    void signedOutSendsNothing()
    {
        Fixture f;
        f.service.submitCorrection(u"colruyt"_qs, u"groceries"_qs, u"restaurants"_qs, u"4.6.1"_qs);
        // submitCorrection() has to look for a session first, so this pause gives a wrongly sent
        // insert time to start before the flag is read.
        QTest::qWait(100);
        QVERIFY(f.settled());
        QCOMPARE(f.backend.requestsTo(FakeSupabaseBackend::Route::restPost), 0);
        // Being signed out is an ordinary case and not an error to show.
        QVERIFY(!f.service.lastError());
        QCOMPARE(f.service.submittedCount(), 0);
    }

    // An expired session is refreshed before the user is named.
    void expiredSessionIsRestoredFirst()
    {
        Fixture f;
        // The session is stored but has already run out, so it cannot be used as it is.
        QVERIFY(f.signIn(0));
        f.service.submitCorrection(u"colruyt"_qs, u"groceries"_qs, u"restaurants"_qs, u"4.6.1"_qs);
        // Polls for the result, because the refresh comes before the insert and the service may
        // not count as submitting yet.
        QTRY_COMPARE(f.service.submittedCount(), 1);
        QCOMPARE(f.backend.requestsTo(FakeSupabaseBackend::Route::refresh), 1);
        // Parsed back into a QUuid, so the comparison does not depend on the case of the text.
        QCOMPARE(QUuid(f.backend.rows(u"contributions"_qs).first().toObject().value(u"user_id"_qs).toString()), f.user.id);
    }

    // The backend checks that the row's user is the token's subject.
    void anotherUsersRowIsRefusedAndReported()
    {
        Fixture f;
        QVERIFY(f.signIn());
        Contribution forged = f.correction(u"groceries"_qs, u"restaurants"_qs);
        // The session belongs to the fixture's user while the row names someone else. The service
        // sends it as given, and the refusal comes from the backend as a 403.
        forged.userId = QUuid::createUuid();
        LogCapture log("Contribution");
        f.service.submit(forged);
        QVERIFY(f.settled());
        QCOMPARE(f.service.submittedCount(), 0);
        QCOMPARE(f.service.lastError(), std::optional(BackendErrors::status(403)));
        // The whole log is compared, so the failure must be logged once, with the same text as
        // lastError.
        QCOMPARE(log.messages(), QStringList{u"Submit failed: "_qs + BackendErrors::status(403)});
        QVERIFY(f.backend.rows(u"contributions"_qs).isEmpty());
    }

    void statistics_data()
    {
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("accepted");
        QTest::addColumn<double>("rate");
        QTest::addColumn<std::optional<qint64>>("rank");
        // Missing counts read as 0, and the rate is then 0 rather than a division by zero.
        QTest::newRow("rank only") << QJsonObject{{u"rank"_qs, 3}} << qint64(0) << qint64(0) << 0.0 << std::optional<qint64>(3);
        // 6 accepted of 8 gives 75.0, a percentage. The quality score of 0.5 has no part in it,
        // and a null rank reads as no rank.
        QTest::newRow("six of eight") << QJsonObject{{u"total_contributions"_qs, 8}, {u"accepted_contributions"_qs, 6},
                                                     {u"quality_score"_qs, 0.5}, {u"rank"_qs, QJsonValue()}}
                                      << qint64(8) << qint64(6) << 75.0 << std::optional<qint64>();
    }
    void statistics()
    {
        QFETCH(QJsonObject, row);
        QFETCH(qint64, total);
        QFETCH(qint64, accepted);
        QFETCH(double, rate);
        QFETCH(std::optional<qint64>, rank);
        Fixture f;
        QVERIFY(f.signIn());
        // The id is added here because it is new for each fixture and so cannot stand in the data
        // table.
        row.insert(u"user_id"_qs, f.user.id.toString(QUuid::WithoutBraces).toUpper());
        f.backend.setRows(u"contributor_stats"_qs, QJsonArray{row});
        ContributorStatsService stats(f.client);
        QVERIFY(waitFor(stats.loadStats()));
        QVERIFY(stats.stats());
        QCOMPARE(stats.stats()->totalContributions, total);
        QCOMPARE(stats.stats()->acceptedContributions, accepted);
        QCOMPARE(stats.stats()->acceptanceRate(), rate);
        QCOMPARE(stats.stats()->rank, rank);
        // The request must ask for this user's row by id, in the same capital form as the inserted
        // rows.
        QVERIFY(f.backend.requests().last().target.contains("user_id=eq." + f.user.id.toString(QUuid::WithoutBraces).toUpper().toLatin1()));
    }

    // One service goes through three outcomes in turn: signed out, it sends no request; signed in
    // with no row, it has neither statistics nor an error; on a 500 it reports the status.
    void statisticsEmptyOrSignedOut()
    {
        Fixture f;
        ContributorStatsService stats(f.client);
        QVERIFY(waitFor(stats.loadStats()));
        QVERIFY(!stats.stats());
        QVERIFY(f.backend.requests().isEmpty());
        QVERIFY(f.signIn());
        f.backend.setRows(u"contributor_stats"_qs, QJsonArray{});
        QVERIFY(waitFor(stats.loadStats()));
        QVERIFY(!stats.stats());
        QVERIFY(!stats.lastError());
        f.backend.fail(FakeSupabaseBackend::Route::restGet, {500, "{}"});
        QVERIFY(waitFor(stats.loadStats()));
        QCOMPARE(stats.lastError(), std::optional(BackendErrors::status(500)));
    }
};

QTEST_GUILESS_MAIN(TestContributionService)
#include "tst_ContributionService.moc"
