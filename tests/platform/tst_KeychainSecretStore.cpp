/*
 * Checks that secrets pass through the desktop keyring unchanged, that a missing keyring is
 * reported as unavailable, and that the in-memory store keeps similar rules. The keyring tests run
 * in two processes: the parent prepares an environment, starts this same program in it for one
 * test function, and judges the exit code and printed output. The child recognises itself by an
 * environment variable and makes the actual store calls in roundTrip() or unavailableEverywhere().
 * The in-memory test needs no child.
 */
#include "platform/InMemorySecretStore.h"
#include "platform/KeychainSecretStore.h"

#include "../support/FutureTesting.h"

#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A service and a key together name one item: the tests read the same key under another service
// and expect no value.
const QString service = u"net.quenmoor.tillwise.test"_qs;
// Set only for child processes: "1" for the round trip and "none" for the runs without a keyring.
const char *childVariable = "TILLWISE_KEYRING_CHILD";

// Looks only at whether the variable exists; its value is compared separately where it matters.
bool isChild()
{
    return qEnvironmentVariableIsSet(childVariable);
}

// True when some file under `folder` holds `bytes`: a secret written to disk.
bool anyFileHolds(const QString &folder, const QByteArray &bytes)
{
    // Hidden entries must be included, because settings and keyrings often live under names that
    // begin with a dot. A file that cannot be opened is passed over.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(bytes))
            return true;
    }
    return false;
}

} // namespace

// The secret store over the desktop's Secret Service. The real round trip runs in a
// private D-Bus session with its own gnome-keyring and a throw-away home folder (the test
// starts itself again inside it); it is skipped where either cannot start.
class TestKeychainSecretStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void realKeyringRoundTrip()
    {
        if (isChild()) {
            // A failed check inside roundTrip() returns only from there, but Qt Test still marks
            // this function as failed, and the parent sees it in the exit code.
            roundTrip();
            return;
        }
        const QString dbus = QStandardPaths::findExecutable(u"dbus-run-session"_qs);
        const QString keyring = QStandardPaths::findExecutable(u"gnome-keyring-daemon"_qs);
        if (dbus.isEmpty() || keyring.isEmpty())
            QSKIP("dbus-run-session or gnome-keyring-daemon is not installed");
        QTemporaryDir home;
        QVERIFY(home.isValid());
        for (const char *sub : {"home", "data", "config", "cache", "run"})
            QVERIFY(QDir(home.path()).mkpath(QString::fromLatin1(sub)));
        // The XDG rules require the runtime folder to belong to the user with mode 0700, and
        // programs may reject a more open one.
        QFile::setPermissions(home.filePath(u"run"_qs), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Starts from the inherited environment so that PATH and the library settings survive; the
        // lines below redirect the places where a keyring or settings file would be kept, away
        // from the user's own.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_qs, home.filePath(u"home"_qs));
        environment.insert(u"XDG_DATA_HOME"_qs, home.filePath(u"data"_qs));
        environment.insert(u"XDG_CONFIG_HOME"_qs, home.filePath(u"config"_qs));
        environment.insert(u"XDG_CACHE_HOME"_qs, home.filePath(u"cache"_qs));
        environment.insert(u"XDG_RUNTIME_DIR"_qs, home.filePath(u"run"_qs));
        // QtKeychain considers the desktop name when it picks a backend, so the result must not
        // depend on the desktop the test is started from.
        environment.insert(u"XDG_CURRENT_DESKTOP"_qs, u"GNOME"_qs);
        environment.insert(QString::fromLatin1(childVariable), u"1"_qs);
        // dbus-run-session supplies the address of its new bus; the user's own address must not
        // leak into the child.
        environment.remove(u"DBUS_SESSION_BUS_ADDRESS"_qs);
        QProcess child;
        child.setProcessEnvironment(environment);
        // Errors then land in the same output that the checks below print on failure.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // An empty password unlocks the new login keyring at once.
        const QString script = u"echo '' | gnome-keyring-daemon --daemonize --unlock --components=secrets >/dev/null 2>&1 || exit 77; "
                               "exec \"$0\" realKeyringRoundTrip"_qs;
        // With sh -c, the first argument after the script becomes $0, here the path of this
        // program. exec replaces the shell, so the test's exit code reaches the parent through
        // dbus-run-session.
        child.start(dbus, {u"--"_qs, u"sh"_qs, u"-c"_qs, script, QCoreApplication::applicationFilePath()});
        // Also false when the process could not be started at all.
        QVERIFY(child.waitForFinished(120000));
        const QByteArray output = child.readAll();
        // The script exits with 77 when the daemon does not start. Qt Test's own exit code counts
        // failures, and this single function stays far below that number.
        if (child.exitCode() == 77)
            QSKIP("gnome-keyring could not start in a private D-Bus session");
        QVERIFY2(child.exitCode() == 0, output.constData());
        // Exit code 0 is not enough, as a skipped test also ends with 0; the PASS line proves that
        // the round trip ran.
        QVERIFY2(output.contains("PASS   : TestKeychainSecretStore::realKeyringRoundTrip()"), output.constData());
        // No plain-file fallback: the secret is in no file of the private home.
        // QtKeychain's own fallback would keep it base64-encoded in a settings file.
        QVERIFY(!anyFileHolds(home.filePath(u"config"_qs), QByteArray("s3cr3t-bytes-\x01\x02").toBase64()));
        // The literal must stay equal to `secret` in roundTrip(), or this search would look for
        // bytes that were never stored.
        QVERIFY(!anyFileHolds(home.filePath(u"home"_qs), QByteArray("s3cr3t-bytes-\x01\x02").toBase64()));
    }

    // A session bus without a Secret Service, or no session bus at all: every call says
    // the keyring is missing, so the user sees what to do about it.
    void noSecretServiceIsUnavailable_data()
    {
        // Both rows expect the same answer from the store; the flag only decides how the parent
        // sets up the child.
        QTest::addColumn<bool>("bus");
        QTest::newRow("a session bus without a keyring") << true;
        QTest::newRow("no session bus") << false;
    }
    void noSecretServiceIsUnavailable()
    {
        if (isChild()) {
            // The child does not fetch the row's flag: its surroundings already differ, and the
            // store must answer alike in both.
            if (qEnvironmentVariable(childVariable) == u"none")
                unavailableEverywhere();
            return;
        }
        QFETCH(bool, bus);
        const QString dbus = QStandardPaths::findExecutable(u"dbus-run-session"_qs);
        // Only the row with a bus needs this tool; the other one starts the program directly.
        if (bus && dbus.isEmpty())
            QSKIP("dbus-run-session is not installed");
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QVERIFY(QDir(home.path()).mkpath(u"run"_qs));
        QFile::setPermissions(home.filePath(u"run"_qs), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_qs, home.path());
        environment.insert(u"XDG_RUNTIME_DIR"_qs, home.filePath(u"run"_qs));
        environment.insert(u"XDG_CURRENT_DESKTOP"_qs, u"GNOME"_qs);
        environment.insert(QString::fromLatin1(childVariable), u"none"_qs);
        // No display: nothing may start a bus or a keyring on its own.
        environment.remove(u"DISPLAY"_qs);
        environment.remove(u"WAYLAND_DISPLAY"_qs);
        // Without a bus the address is set to a socket that does not exist, not just removed: with
        // the variable unset, D-Bus clients may try other ways to find or start a bus.
        if (bus)
            environment.remove(u"DBUS_SESSION_BUS_ADDRESS"_qs);
        else
            environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, u"unix:path="_qs + home.filePath(u"no-bus"_qs));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        const QString self = QCoreApplication::applicationFilePath();
        // Qt Test takes "function:tag" to run a single data row. The tag contains blanks, which is
        // fine because QProcess passes it as one argument without a shell.
        const QString function = u"noSecretServiceIsUnavailable:"_qs + QString::fromLatin1(QTest::currentDataTag());
        if (bus) {
            // A bus of its own that can start nothing: no keyring comes up by activation.
            QFile config(home.filePath(u"session.conf"_qs));
            QVERIFY(config.open(QIODevice::WriteOnly));
            // The configuration names no service folder, so the bus knows no program to start on
            // demand, while its policy lets clients connect, own names and send.
            config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                         "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
                         "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                         "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                         "</busconfig>\n");
            // Closing flushes the buffered text; the bus started next must find the whole file.
            config.close();
            child.start(dbus, {u"--config-file="_qs + config.fileName(), u"--"_qs, self, function});
        } else {
            child.start(self, {function});
        }
        QVERIFY(child.waitForFinished(120000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitCode() == 0, output.constData());
        // The text stops at the bracket because the row's tag follows it in the output. As above,
        // a skip would also exit with 0.
        QVERIFY2(output.contains("PASS   : TestKeychainSecretStore::noSecretServiceIsUnavailable("), output.constData());
    }

    // Takes result() without waiting first: it blocks until a result exists and runs no event loop
    // here, so the store must not need one to finish.
    void inMemoryStore()
    {
        if (isChild())
            QSKIP("runs in the parent");
        InMemorySecretStore store;
        QCOMPARE(store.read(service, u"a"_qs).result().status, SecretResult::Status::notFound);
        // Removing an absent item counts as success, as it does for the real keyring in
        // roundTrip().
        QVERIFY(store.remove(service, u"a"_qs).result().succeeded());
        QVERIFY(store.write(service, u"a"_qs, "one").result().succeeded());
        QVERIFY(store.write(service, u"a"_qs, "two").result().succeeded());
        // The second write replaces the first under the same key, so one item remains and reads as
        // "two".
        QCOMPARE(store.itemCount(), 1);
        QCOMPARE(store.read(service, u"a"_qs).result().value, std::optional<QByteArray>("two"));
        QVERIFY(!store.read(u"other"_qs, u"a"_qs).result().value);
        // Arms one failure for the next read only: the first read below is declined and the second
        // succeeds again.
        store.failNext(InMemorySecretStore::Operation::read,
                       SecretResult::failure(SecretResult::Status::declined, 3, u"declined"_qs));
        QCOMPARE(store.read(service, u"a"_qs).result().status, SecretResult::Status::declined);
        QCOMPARE(store.read(service, u"a"_qs).result().status, SecretResult::Status::ok);
    }

private:
    // Runs in the child. All three calls are issued before the first wait, and each must end as
    // unavailable, neither hanging nor reporting a mere missing item.
    void unavailableEverywhere()
    {
        KeychainSecretStore store;
        const QList<std::pair<const char *, QFuture<SecretResult>>> calls{
            {"read", store.read(service, u"pin"_qs)},
            {"write", store.write(service, u"pin"_qs, "bytes")},
            {"remove", store.remove(service, u"pin"_qs)},
        };
        for (const auto &[name, call] : calls) {
            QVERIFY(waitFor(call, 60000));
            const SecretResult result = call.result();
            // The message carries the call's name, the numeric status and the detail, since the
            // loop shares one check for all calls.
            QVERIFY2(result.status == SecretResult::Status::unavailable,
                     qPrintable(QString::fromLatin1(name) + u": "_qs + QString::number(int(result.status)) + u" "_qs + result.detail));
        }
    }

    // The order matters: the first read and removal need an empty keyring, the second write needs
    // an existing item, and the last read needs the removal done.
    void roundTrip()
    {
        KeychainSecretStore store;
        // The two control bytes at the end show that a secret is treated as bytes and not trimmed
        // or altered as text.
        const QByteArray secret("s3cr3t-bytes-\x01\x02");
        auto missing = store.read(service, u"pin"_qs);
        // Each future is waited for before result() is read, because result() on an unfinished one
        // would block with no time limit.
        QVERIFY(waitFor(missing));
        QCOMPARE(int(missing.result().status), int(SecretResult::Status::notFound));
        auto removedNothing = store.remove(service, u"pin"_qs);
        QVERIFY(waitFor(removedNothing));
        QVERIFY2(removedNothing.result().succeeded(), qPrintable(removedNothing.result().detail));
        auto written = store.write(service, u"pin"_qs, "first");
        QVERIFY(waitFor(written));
        QVERIFY2(written.result().succeeded(), qPrintable(written.result().detail));
        // Writing to an existing key must replace its value; the read that follows expects these
        // bytes, not "first".
        auto again = store.write(service, u"pin"_qs, secret);
        QVERIFY(waitFor(again));
        QVERIFY(again.result().succeeded());
        auto read = store.read(service, u"pin"_qs);
        QVERIFY(waitFor(read));
        QCOMPARE(read.result().value, std::optional<QByteArray>(secret));
        auto other = store.read(u"another.service"_qs, u"pin"_qs);
        QVERIFY(waitFor(other));
        QVERIFY(!other.result().value);
        auto removed = store.remove(service, u"pin"_qs);
        QVERIFY(waitFor(removed));
        QVERIFY(removed.result().succeeded());
        auto gone = store.read(service, u"pin"_qs);
        QVERIFY(waitFor(gone));
        QVERIFY(!gone.result().value);
        // Keep one item for the parent's look at the disk.
        QVERIFY(waitFor(store.write(service, u"kept"_qs, secret)));
    }
};

// Creates a QCoreApplication without a GUI, so the child can run with the display variables
// removed, and applicationFilePath() has the application object it needs.
QTEST_GUILESS_MAIN(TestKeychainSecretStore)
#include "tst_KeychainSecretStore.moc"
