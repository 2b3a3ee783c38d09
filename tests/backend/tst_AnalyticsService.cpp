/*
 * Drives usage analytics against a loopback HTTP server and a settings file in a temporary
 * directory, so that consent is judged by the requests that arrive. AnalyticsService writes active
 * days to the settings and hands events to TelemetrySender, which posts them as JSON with the app
 * key in a header. Tests that record days pin the clock first, because the stored dates come from
 * it. The last two tests use TelemetrySender alone and check which addresses it agrees to send to.
 */
#include "backend/AnalyticsService.h"
#include "backend/TelemetrySender.h"
#include "core/Clock.h"
#include "core/SettingsStore.h"

#include "../support/FutureTesting.h"
#include "../support/LoopbackHttpServer.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Member order matters: settings needs the path from dir, and sender needs the URL of a server
// that already exists. Destruction runs in reverse, so the sender goes before the server it talks
// to.
struct Fixture
{
    QTemporaryDir dir;
    SettingsStore settings{dir.filePath(u"settings.json"_qs)};
    LoopbackHttpServer server{[](const LoopbackHttpServer::Request &) { return LoopbackHttpServer::Response{202, "{}"}; }};
    TelemetrySender sender{server.url(u"/report"_qs), u"app-key"_qs};

    // Lets any request that was sent reach the server.
    void settle() { QTest::qWait(150); }
};

// Gives local time d days after 1 May 2025: day(0) is 2025-05-01 09:00 and day(3, 23) is
// 2025-05-04 23:00.
QDateTime day(int d, int hour = 9)
{
    return QDateTime(QDate(2025, 5, 1).addDays(d), QTime(hour, 0));
}

} // namespace

// Usage analytics: nothing reaches the endpoint before consent; the days kept locally.
class TestAnalyticsService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void analyticsSendsNothingBeforeConsent()
    {
        Fixture f;
        ScopedFixedClock clock(day(0));
        AnalyticsService analytics(f.settings, &f.sender);
        analytics.configure();
        analytics.trackAppOpen();
        analytics.track(AnalyticsService::Event::fileImported, {{u"x"_qs, u"y"_qs}});
        // Without this wait a request still on its way would be missed, and the count of zero
        // below would prove nothing.
        f.settle();
        QCOMPARE(f.server.requests().size(), 0);
        // configure() has already run, so it is the missing consent that keeps the service
        // unconfigured.
        QVERIFY(!analytics.isConfigured());
        // The day is kept whatever the consent.
        QCOMPARE(f.settings.stringArray(u"analytics.activeDays"_qs), std::optional(QStringList{u"2025-05-01"_qs}));
        QCOMPARE(analytics.activeStreak(), 1);

        // Consent is enough to configure the service here; configure() is not called a second
        // time.
        analytics.setEnabled(true);
        QVERIFY(analytics.isConfigured());
        analytics.trackAppOpen();
        f.settle();
        // One request, not three: the two events tracked before consent were dropped, not queued
        // for later.
        QCOMPARE(f.server.requests().size(), 1);
        const QJsonObject sent = QJsonDocument::fromJson(f.server.requests().last().body).object();
        QCOMPARE(sent.value(u"event"_qs).toString(), u"app_opened"_qs);
        const QJsonObject properties = sent.value(u"properties"_qs).toObject();
        // QJsonObject returns its keys sorted, so the list is compared in alphabetical order. An
        // extra property in the report would fail here.
        QCOMPARE(properties.keys(), (QStringList{u"icloud_sync"_qs, u"locale"_qs}));
        QCOMPARE(properties.value(u"icloud_sync"_qs).toString(), u"off"_qs);
        QCOMPARE(f.server.requests().last().headers.value("x-report-key"), QByteArray("app-key"));
        // The same day again: the list is unchanged, the event sent again.
        QCOMPARE(analytics.totalActiveDays(), 1);

        analytics.setEnabled(false);
        // Withdrawing consent leaves the sender set up, so isConfigured() alone does not tell
        // whether events go out. The unchanged request count below does.
        QVERIFY(analytics.isConfigured());
        analytics.trackAppOpen();
        f.settle();
        QCOMPARE(f.server.requests().size(), 1);
    }

    // The streak counts back from the last recorded day, while the count is of distinct days. With
    // days 0, 1, 3 the day before 3 is missing, so the streak is 1 and the count 3; with 0, 2, 3
    // the run 2, 3 gives 2. Repeats of one day add to neither.
    void streakAcrossDays_data()
    {
        QTest::addColumn<QList<int>>("days");
        QTest::addColumn<int>("streak");
        QTest::addColumn<int>("count");
        QTest::newRow("three in a row") << QList<int>{0, 1, 2} << 3 << 3;
        QTest::newRow("twice a day") << QList<int>{0, 0, 1, 1} << 2 << 2;
        QTest::newRow("a gap") << QList<int>{0, 1, 3} << 1 << 3;
        QTest::newRow("gap then two") << QList<int>{0, 2, 3} << 2 << 3;
    }
    void streakAcrossDays()
    {
        QFETCH(QList<int>, days);
        QFETCH(int, streak);
        QFETCH(int, count);
        Fixture f;
        AnalyticsService analytics(f.settings, &f.sender);
        for (int d : days) {
            // The fixed clock lives for one pass of the loop, so each day is recorded under its
            // own date and the streak is read after the last pinned time has gone.
            ScopedFixedClock clock(day(d, 23));
            analytics.recordActiveDay();
        }
        QCOMPARE(analytics.activeStreak(), streak);
        QCOMPARE(analytics.totalActiveDays(), count);
    }

    void ninetyDaysKept()
    {
        Fixture f;
        QStringList ninety;
        // Fills the list to its limit: day 0 is 1 January and day 89 is 31 March 2025.
        for (int d = 0; d < 90; ++d)
            ninety.append(QDate(2025, 1, 1).addDays(d).toString(Qt::ISODate));
        f.settings.setValue(u"analytics.activeDays"_qs, ninety);
        AnalyticsService analytics(f.settings, &f.sender);
        ScopedFixedClock clock(QDateTime(QDate(2025, 1, 1).addDays(95), QTime(10, 0)));
        analytics.recordActiveDay();
        const QStringList kept = *f.settings.stringArray(u"analytics.activeDays"_qs);
        QCOMPARE(kept.size(), 90);
        // Recording day 95 (6 April) makes 91 entries, so the oldest one goes and 2 January comes
        // first. The limit is on the number of entries, not on their age: a 90-day window ending
        // on day 95 would have dropped several more.
        QCOMPARE(kept.first(), ninety.at(1));
        QCOMPARE(kept.last(), QDate(2025, 1, 1).addDays(95).toString(Qt::ISODate));
        // A malformed list counts as empty.
        f.settings.setValue(u"analytics.activeDays"_qs, 42);
        QCOMPARE(analytics.totalActiveDays(), 0);
    }

    void eventNames()
    {
        QCOMPARE(AnalyticsService::rawValue(AnalyticsService::Event::netWorthItemAdded), u"networth_item_added"_qs);
        QCOMPARE(AnalyticsService::eventFromRawValue(u"app_opened"_qs), std::optional(AnalyticsService::Event::appOpened));
        // Raw names are matched with their case; a different spelling gives no event instead of a
        // near match.
        QVERIFY(!AnalyticsService::eventFromRawValue(u"App_Opened"_qs));
        QCOMPARE(AnalyticsService::rawValue(AnalyticsService::Event::accountEdited), u"account_edited"_qs);
    }

    void senderRefusesPlainHttpElsewhere()
    {
        // Plain HTTP to a host other than this machine leaves the sender unconfigured even with a
        // key, and HTTPS without a key does the same.
        TelemetrySender plain(QUrl(u"http://example.org/report"_qs), u"k"_qs);
        QVERIFY(!plain.isConfigured());
        TelemetrySender keyless(QUrl(u"https://example.org/report"_qs), QString());
        QVERIFY(!keyless.isConfigured());
        // Posting through an unconfigured sender is allowed and does nothing, so callers need not
        // check first.
        plain.post({});
        QCOMPARE(plain.sentCount(), 0);
    }

    // A 307 keeps the method and the body: followed to another port of the same host, that
    // origin would get the key and the report.
    void senderFollowsNoRedirectToAnotherOrigin()
    {
        // Declared before endpoint, whose handler holds a reference to it and asks for its URL
        // while answering.
        LoopbackHttpServer elsewhere([](const LoopbackHttpServer::Request &) { return LoopbackHttpServer::Response{202, "{}"}; });
        LoopbackHttpServer endpoint([&elsewhere](const LoopbackHttpServer::Request &) {
            return LoopbackHttpServer::Response{307, {}, "text/plain", {{"Location", elsewhere.url(u"/collect"_qs).toEncoded()}}};
        });
        TelemetrySender sender(endpoint.url(u"/report"_qs), u"app-key"_qs);
        sender.post(QJsonObject{{u"event"_qs, u"app_opened"_qs}});
        QTRY_COMPARE(endpoint.requests().size(), 1);
        // The first request has arrived by now; the extra time lets a followed redirect show up at
        // the other server before its list is checked.
        QTest::qWait(300);
        QVERIFY(elsewhere.requests().isEmpty());
        QCOMPARE(endpoint.requests().first().headers.value("x-report-key"), QByteArray("app-key"));
    }
};

QTEST_GUILESS_MAIN(TestAnalyticsService)
#include "tst_AnalyticsService.moc"
