// Notifications through a recording centre: identifiers, escaping where the server reads
// markup, the rituals' next times across daylight-saving changes, firing and cancelling.
#include "core/Clock.h"
#include "core/SettingsStore.h"
#include "localization/L10n.h"
#include "system/NotificationService.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Naming the zone keeps the expected times the same whatever zone the machine itself runs in.
const QTimeZone brussels("Europe/Brussels");

// Takes a Brussels wall-clock time; the zone supplies the offset for that date, so two calls a day
// apart can lie 22 or 24 hours from each other.
QDateTime at(int y, int m, int d, int h, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), brussels);
}

Milestone milestone(const QString &key, const QString &description)
{
    Milestone m;
    m.title = QStringLiteral("Goal reached");
    m.description = description;
    m.stableKey = key;
    return m;
}

// Position in the list picks the ritual: 0 is weekly (Sunday 19:00), 1 monthly (the 1st, 10:00), 2
// payday (the 25th, 18:00). Reordering the list breaks the rows of nextFire_data.
const RitualSchedule &ritual(int index)
{
    return RitualSchedule::rituals().at(index);
}

} // namespace

class tst_NotificationService : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Members are destroyed in reverse order, so the service goes before the settings and the
    // centre it was built on.
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<RecordingNotificationCenter> m_center;
    std::unique_ptr<NotificationService> m_service;

    // Called again within a test, this stands for a restart of the app: the new service starts on
    // the same settings and the same recording centre.
    void make()
    {
        m_service = std::make_unique<NotificationService>(*m_settings, *m_center);
    }

private Q_SLOTS:
    void init()
    {
        Clock::setFixed(at(2026, 3, 14, 12));
        m_settings = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("settings.json")));
        // The directory belongs to the test object and outlives each test, so settings.json still
        // holds what the previous test stored. Without this loop a switch turned on earlier would
        // break the "off by default" checks.
        for (const QString &key : m_settings->storedKeys())
            m_settings->remove(key);
        m_center = std::make_unique<RecordingNotificationCenter>();
        make();
    }
    void cleanup()
    {
        // The service must go first: the next init replaces the settings and the centre it was
        // given.
        m_service.reset();
        Clock::reset();
    }

    void switchedOffPostsNothing()
    {
        QVERIFY(!m_service->isEnabled());
        QVERIFY(!m_service->ritualsEnabled());
        m_service->scheduleMilestoneNotifications({milestone(QStringLiteral("a"), QStringLiteral("b"))});
        QVERIFY(!m_service->scheduleMilestoneNotification(milestone(QStringLiteral("a"), QStringLiteral("b"))));
        m_service->scheduleRituals();
        QVERIFY(m_center->added.isEmpty());
        QVERIFY(!m_service->nextRitualFire());
        // Asking for permission does not depend on the switches: the request still reaches the
        // centre, once.
        QVERIFY(m_service->requestPermission());
        QCOMPARE(m_center->permissionRequests, 1);
    }

    void notAuthorisedPostsNothing_data()
    {
        QTest::addColumn<int>("authorization");
        QTest::newRow("not determined") << int(NotificationCenter::Authorization::notDetermined);
        QTest::newRow("denied") << int(NotificationCenter::Authorization::denied);
    }
    void notAuthorisedPostsNothing()
    {
        QFETCH(int, authorization);
        m_center->authorization = NotificationCenter::Authorization(authorization);
        m_service->setEnabled(true);
        // Written straight to the store, because setRitualsEnabled would queue a scheduling of its
        // own beside the explicit call below.
        m_settings->setBool(QStringLiteral("notificationService.ritualsEnabled"), true);
        QVERIFY(!m_service->scheduleMilestoneNotification(milestone(QStringLiteral("a"), QStringLiteral("b"))));
        m_service->scheduleRituals();
        QVERIFY(m_center->added.isEmpty());
        QVERIFY(!m_service->nextRitualFire());
    }

    void milestonesAndMarkup_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("body");
        const QString typed = QStringLiteral("Saved for <b>Car</b> & <a href=\"x\">more</a>");
        QTest::newRow("plain server") << QStringList{QStringLiteral("body")} << typed;
        // Only the angle brackets and the ampersand are escaped. The quotes stay as typed, so
        // QString::toHtmlEscaped(), which also escapes quotes, would fail this row.
        QTest::newRow("markup server") << QStringList{QStringLiteral("body"), QStringLiteral("body-markup")}
                                       << QStringLiteral("Saved for &lt;b&gt;Car&lt;/b&gt; &amp; &lt;a href=\"x\"&gt;more&lt;/a&gt;");
    }
    void milestonesAndMarkup()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(QString, body);
        // Set after init has built the service, so both rows can pass only if the capabilities are
        // read later than the constructor.
        m_center->advertised = capabilities;
        m_service->setEnabled(true);
        const Milestone typed = milestone(QStringLiteral("goalCompleted.1"),
                                          QStringLiteral("Saved for <b>Car</b> & <a href=\"x\">more</a>"));
        // Two milestones share one key. The service does not drop the second; both requests reach
        // the centre under one identifier.
        m_service->scheduleMilestoneNotifications({typed, milestone(QStringLiteral("goalCompleted.1"), QStringLiteral("again"))});
        QCOMPARE(m_center->added.size(), 2);
        QCOMPARE(m_center->added[0],
                 (NotificationCenter::Request{QStringLiteral("milestone.goalCompleted.1"), QStringLiteral("milestone"),
                                              QStringLiteral("Goal reached"), body}));
        QCOMPARE(m_center->added[1].identifier, m_center->added[0].identifier);
        // The failing identifier is the full one, prefix included. A refused request makes the
        // call return false, and the next milestone is still posted.
        m_center->failIdentifier = QStringLiteral("milestone.x");
        QVERIFY(!m_service->scheduleMilestoneNotification(milestone(QStringLiteral("x"), QStringLiteral("y"))));
        QVERIFY(m_service->scheduleMilestoneNotification(milestone(QStringLiteral("z"), QStringLiteral("y"))));
    }

    void nextFire_data()
    {
        QTest::addColumn<int>("ritual");
        QTest::addColumn<QDateTime>("after");
        QTest::addColumn<QDateTime>("next");
        // Real hours elapsed between the two times; -1 means the row does not check them.
        QTest::addColumn<qint64>("hoursLater");
        // Clocks go forward on Sunday 29 March 2026 and back on Sunday 25 October 2026.
        QTest::newRow("weekly across spring") << 0 << at(2026, 3, 28, 20) << at(2026, 3, 29, 19) << qint64(22);
        // From 20:00 to 19:00 the next day is 23 hours on the clock. The repeated hour in autumn
        // makes it 24, the skipped one in spring 22.
        QTest::newRow("weekly across autumn") << 0 << at(2026, 10, 24, 20) << at(2026, 10, 25, 19) << qint64(24);
        // Starts exactly on a due time, which must not be returned again. The answer is a week
        // later, 168 hours less the one skipped.
        QTest::newRow("weekly, a week on") << 0 << at(2026, 3, 22, 19) << at(2026, 3, 29, 19) << qint64(7 * 24 - 1);
        // From noon on the 14th to 10:00 on the 1st is 18 days less 2 hours; the spring change
        // takes the third hour.
        QTest::newRow("monthly across spring") << 1 << at(2026, 3, 14, 12) << at(2026, 4, 1, 10) << qint64(18 * 24 - 3);
        QTest::newRow("monthly on the day, later") << 1 << at(2026, 4, 1, 10, 1) << at(2026, 5, 1, 10) << qint64(-1);
        QTest::newRow("payday") << 2 << at(2026, 3, 14, 12) << at(2026, 3, 25, 18) << qint64(-1);
        QTest::newRow("payday just past") << 2 << at(2026, 3, 25, 18) << at(2026, 4, 25, 18) << qint64(-1);
    }
    void nextFire()
    {
        QFETCH(int, ritual);
        QFETCH(QDateTime, after);
        QFETCH(QDateTime, next);
        QFETCH(qint64, hoursLater);
        // The fetched column is also called ritual and hides the helper, hence the leading colons.
        const QDateTime fire = ::ritual(ritual).nextFire(after, brussels);
        QCOMPARE(fire, next);
        // The comparison above is between instants; this one states the rule itself, that the
        // ritual keeps its local hour after a clock change.
        QCOMPARE(fire.toTimeZone(brussels).time(), next.time());
        if (hoursLater >= 0)
            QCOMPARE(after.secsTo(fire), hoursLater * 3600);
    }

    void ritualsFireWhileRunningAndCancel()
    {
        Clock::setFixed(at(2026, 3, 28, 20));
        // Rebuilt because init made its service while the clock stood at 14 March.
        make();
        // setEnabled is not called in this test: the rituals' own switch is enough for them to
        // fire.
        m_service->setRitualsEnabled(true);
        QVERIFY(!m_service->nextRitualFire());  // scheduled on the next turn of the event loop
        QTRY_VERIFY(m_service->nextRitualFire());
        // The soonest of the three: Sunday 29 March comes before 1 April and 25 April.
        QCOMPARE(*m_service->nextRitualFire(), at(2026, 3, 29, 19));
        QCOMPARE(m_settings->stringArray(QStringLiteral("notificationService.scheduledRituals")).value_or(QStringList()),
                 (QStringList{"ritual.weekly_checkin", "ritual.monthly_review", "ritual.payday_nudge"}));

        Clock::setFixed(at(2026, 3, 29, 18, 59));
        m_service->fireDueRituals();
        QVERIFY(m_center->added.isEmpty());
        // The due minute itself counts as due, whereas nextFire excludes it. Together they make a
        // ritual fire at its time and then move on, here to 5 April.
        Clock::setFixed(at(2026, 3, 29, 19));
        m_service->fireDueRituals();
        QCOMPARE(m_center->added.size(), 1);
        QCOMPARE(m_center->added[0],
                 (NotificationCenter::Request{QStringLiteral("ritual.weekly_checkin"), QStringLiteral("coaching_ritual"),
                                              L10n::ritual_weekly_title(), L10n::ritual_weekly_body()}));
        m_service->fireDueRituals();
        QCOMPARE(m_center->added.size(), 1);  // once per time it is due
        QCOMPARE(*m_service->nextRitualFire(), at(2026, 4, 1, 10));

        // A new run shows nothing for what it missed while closed; the next time is kept.
        Clock::setFixed(at(2026, 4, 2, 9));
        // The monthly ritual of 1 April 10:00 fell due before this service existed, so the count
        // must stay at 1 and the next time is Sunday 5 April.
        make();
        m_service->fireDueRituals();
        QCOMPARE(m_center->added.size(), 1);
        QCOMPARE(*m_service->nextRitualFire(), at(2026, 4, 5, 19));

        m_service->setRitualsEnabled(false);
        // The exact list shows two things: all three identifiers are withdrawn, even those never
        // posted, and nothing was withdrawn before this point, not even by the restart.
        QCOMPARE(m_center->removed,
                 (QStringList{"ritual.weekly_checkin", "ritual.monthly_review", "ritual.payday_nudge"}));
        QVERIFY(!m_service->nextRitualFire());
        // Payday's own hour, with the weekly time of 5 April also past: a switched-off ritual must
        // stay silent here.
        Clock::setFixed(at(2026, 4, 25, 18));
        m_service->fireDueRituals();
        QCOMPARE(m_center->added.size(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_NotificationService)
#include "tst_NotificationService.moc"
