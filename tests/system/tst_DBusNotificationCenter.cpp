// The desktop notification centre against a stand-in org.freedesktop.Notifications on a
// private session bus (the test runs under dbus-run-session; without a bus it skips).
#include "platform/NotificationCenter.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMutex>
#include <QThread>
#include <QTest>

// What the fake server was asked, in order of arrival. The server's slots append from their own
// thread while the test reads from another, so either list may be touched only with the mutex
// held.
struct Received
{
    QMutex mutex;
    QList<QVariantList> notified;  // app, replaces id, title, body, category
    QList<uint> closed;
};

// The class info gives the slots the interface name that callers address. The parameter types of
// each slot form its D-Bus signature, so changing one would make the call no longer match.
class FakeServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit FakeServer(Received &received) : m_received(received) {}

public Q_SLOTS:
    QStringList GetCapabilities() { return {QStringLiteral("body"), QStringLiteral("body-markup")}; }
    // Records the call and answers with an id the way the centre relies on: a non-zero replacesId
    // comes back unchanged, and 0 asks for a new one. The counter starts at 40 and is raised
    // first, so new notifications get 41, then 42.
    uint Notify(const QString &app, uint replacesId, const QString &, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &hints, int)
    {
        QMutexLocker lock(&m_received.mutex);
        m_received.notified.append({app, replacesId, summary, body, hints.value(QStringLiteral("category"))});
        return replacesId ? replacesId : ++m_next;
    }
    void CloseNotification(uint id)
    {
        QMutexLocker lock(&m_received.mutex);
        m_received.closed.append(id);
    }

private:
    Received &m_received;
    uint m_next = 40;
};

class tst_DBusNotificationCenter : public QObject
{
    Q_OBJECT

    QThread m_serverThread;
    Received m_received;
    QObject *m_server = nullptr;

private Q_SLOTS:
    // A skip here leaves out the tests of the whole class.
    void initTestCase()
    {
        // Never on the user's own bus: only where the test's rule started a private one.
        if (qEnvironmentVariable("TILLWISE_PRIVATE_BUS") != QLatin1String("1") || !QDBusConnection::sessionBus().isConnected())
            QSKIP("no private session bus (tst_DBusNotificationCenter_bus runs it under dbus-run-session)");
        // This has to come before the fake server takes the name: with nobody owning it, the
        // status must be undetermined rather than refused.
        DBusNotificationCenter absent;
        QCOMPARE(absent.authorizationStatus(), NotificationCenter::Authorization::notDetermined);
        // The server answers from a thread of its own, over a connection of its own.
        m_serverThread.start();
        bool registered = false;
        // A direct connection runs the lambda at once in this thread, so registered is set before
        // it is checked and capturing by reference is sound.
        QMetaObject::invokeMethod(
            this,
            [&] {
                // A separately named connection makes the calls travel over the bus, as they would
                // to a server in another process.
                QDBusConnection connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-server"));
                auto *server = new FakeServer(m_received);
                m_server = server;
                // Calls are delivered in the thread the object lives in, so the server can reply
                // while the test thread is inside a call of the centre.
                server->moveToThread(&m_serverThread);
                // The object is registered before the name, so whoever sees the name finds the
                // object behind it.
                registered = connection.registerObject(QStringLiteral("/org/freedesktop/Notifications"), server,
                                                       QDBusConnection::ExportAllSlots)
                    && connection.registerService(QStringLiteral("org.freedesktop.Notifications"));
            },
            Qt::DirectConnection);
        QVERIFY(registered);
    }
    void cleanupTestCase()
    {
        // After a skipped set-up this does nothing: the thread was not started and m_server is
        // still null.
        m_serverThread.quit();
        m_serverThread.wait();
        // Its thread has ended: the server and its connection go here.
        delete m_server;
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-server"));
    }

    void showsReplacesAndCloses()
    {
        DBusNotificationCenter center;
        QCOMPARE(center.authorizationStatus(), NotificationCenter::Authorization::authorized);
        QString error;
        QVERIFY(center.requestAuthorization(&error));
        QVERIFY(center.capabilities().contains(QStringLiteral("body-markup")));
        const NotificationCenter::Request first{QStringLiteral("milestone.a"), QStringLiteral("milestone"),
                                                QStringLiteral("Title"), QStringLiteral("Body &amp; more")};
        QVERIFY(!center.add(first));
        QVERIFY(!center.add(first));
        QVERIFY(!center.add({QStringLiteral("ritual.weekly_checkin"), QStringLiteral("coaching_ritual"),
                             QStringLiteral("Weekly"), QStringLiteral("Look back")}));
        // The weekly notification was given id 42, so that is closed; the second identifier was
        // never shown, has no id and must cause no call.
        center.remove({QStringLiteral("ritual.weekly_checkin"), QStringLiteral("ritual.never_shown")});
        QMutexLocker lock(&m_received.mutex);
        QCOMPARE(m_received.notified.size(), 3);
        QCOMPARE(m_received.notified[0],
                 (QVariantList{QStringLiteral("Tillwise"), 0u, QStringLiteral("Title"), QStringLiteral("Body &amp; more"),
                               QStringLiteral("milestone")}));
        QCOMPARE(m_received.notified[1].at(1).toUInt(), 41u);  // the same milestone replaces, never stacks
        QCOMPARE(m_received.notified[2].at(1).toUInt(), 0u);
        QCOMPARE(m_received.closed, QList<uint>{42u});
    }
};

QTEST_GUILESS_MAIN(tst_DBusNotificationCenter)
#include "tst_DBusNotificationCenter.moc"
