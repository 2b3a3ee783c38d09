/*
 * Checks crash reporting from both ends: what a dying process leaves on disk, and what the next
 * start does with it. The crash test runs this same executable again as a child, lets it die of a
 * chosen signal, reads the file it left, then starts a reporter against a loopback server and
 * compares the request. Other tests plant a report or capture a message directly. Sending is
 * asynchronous, so request counts are read after a wait.
 */
#include "backend/CrashHandler.h"
#include "backend/CrashReporter.h"
#include "backend/TelemetrySender.h"
#include "core/Clock.h"
#include "core/SettingsStore.h"

#include "../support/FutureTesting.h"
#include "../support/LoopbackHttpServer.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include <sys/resource.h>

namespace {

// Members are built in this order and destroyed in reverse: settings needs the folder's path, and
// the sender needs the server's URL. Each fixture has its own folder, so consent set in one test
// does not reach another.
struct Fixture
{
    QTemporaryDir dir;
    SettingsStore settings{dir.filePath(u"settings.json"_qs)};
    LoopbackHttpServer server{[](const LoopbackHttpServer::Request &) { return LoopbackHttpServer::Response{202, "{}"}; }};
    TelemetrySender sender{server.url(u"/report"_qs), u"app-key"_qs};

    // Lets any request that was sent reach the server.
    void settle() { QTest::qWait(150); }
};

// Carries the kind of crash from the parent test to crashChild. Unset means an ordinary run, where
// crashChild skips itself.
const char *crashChildVariable = "TILLWISE_CRASH_CHILD";

void throwText(const char *text)
{
    throw std::runtime_error(text);
}
// Volatile, so the pointer is loaded at run time and the compiler cannot assume which function the
// noexcept lambda calls or that it always throws.
void (*volatile thrower)(const char *) = throwText;

// Never returns: crashes the way `kind` says, with the handler installed.
[[noreturn]] void crashAs(const QByteArray &kind)
{
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // Exit code 77 tells the parent that no handler could be installed, and it then skips the row.
    // _Exit leaves without running destructors or exit handlers.
    if (!CrashHandler::install())
        std::_Exit(77);
    if (kind == "segv") {
        volatile int *nowhere = nullptr;
        *nowhere = 1;
    } else if (kind == "terminate") {
        // Thrown out of a function that may not throw: std::terminate with it current.
        []() noexcept { thrower("the ledger's secret text"); }();
    } else if (kind == "abort") {
        std::abort();
    } else if (kind == "fpe") {
        // Raised instead of computed, since not every processor traps an integer division by zero.
        std::raise(SIGFPE);
    } else if (kind == "bus") {
        std::raise(SIGBUS);
    } else if (kind == "ill") {
        std::raise(SIGILL);
    }
    // Reached for an unknown kind, or if a raised signal did not end the process. This is a normal
    // exit, so the parent's CrashExit check fails.
    std::_Exit(3);
}

} // namespace

// Crash reports: off until the user agrees, sent only while running, no home folder.
class TestCrashReporter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Walks one reporter through never asked, agreed and withdrawn. The request count goes 0, 1,
    // 1: captures made without consent are dropped, not queued for later.
    void crashReportsNeedConsent()
    {
        Fixture f;
        CrashReporter reporter(f.settings, &f.sender);
        QVERIFY(!reporter.isEnabled());
        reporter.observeConsentChanges();
        reporter.start();
        reporter.capture(u"store not opened"_qs, {{u"phase"_qs, u"model_container_init"_qs}});
        f.settle();
        QCOMPARE(f.server.requests().size(), 0);
        QVERIFY(!reporter.isRunning());

        // Off while already off: nothing written.
        reporter.setEnabled(false);
        // Looks for the key itself, because a stored false would read the same as no answer at
        // all.
        QVERIFY(!f.settings.contains(u"crashReporting.enabled"_qs));

        reporter.setEnabled(true);
        QVERIFY(reporter.isRunning());
        reporter.setUser(QUuid(u"6f9619ff-8b86-d011-b42d-00cf4fc964ff"_qs));
        // The ID is given back in upper case without braces, though it was parsed from lower case.
        QCOMPARE(reporter.user(), std::optional(u"6F9619FF-8B86-D011-B42D-00CF4FC964FF"_qs));
        reporter.capture(u"cannot open "_qs + QDir::homePath() + u"/.local/share/ledger.store"_qs,
                         {{u"phase"_qs, u"model_container_init"_qs}});
        f.settle();
        QCOMPARE(f.server.requests().size(), 1);
        const QJsonObject sent = QJsonDocument::fromJson(f.server.requests().last().body).object();
        // With a home of /home/ann the message would otherwise carry
        // /home/ann/.local/share/ledger.store; the home part is replaced by ~.
        QCOMPARE(sent.value(u"message"_qs).toString(), u"cannot open ~/.local/share/ledger.store"_qs);
        QCOMPARE(sent.value(u"tags"_qs).toObject().value(u"phase"_qs).toString(), u"model_container_init"_qs);

        reporter.setEnabled(false);
        QVERIFY(!reporter.isRunning());
        QVERIFY(!reporter.user());
        reporter.capture(u"later"_qs, {});
        f.settle();
        QCOMPARE(f.server.requests().size(), 1);
    }

    void onChangeOnlyOnARealChange()
    {
        Fixture f;
        CrashReporter reporter(f.settings, &f.sender);
        int calls = 0;
        reporter.onChange = [&calls](bool) { ++calls; };
        // Already off, so no call; the first true is a change and the second is not, which leaves
        // one call.
        reporter.setEnabled(false);
        QCOMPARE(calls, 0);
        reporter.setEnabled(true);
        reporter.setEnabled(true);
        QCOMPARE(calls, 1);
    }

    // A child crashes on purpose; the report it leaves is sent at the next start with
    // consent, and removed unsent without.
    void aCrashIsReportedAtTheNextStart_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("name");
        QTest::newRow("segmentation fault") << QByteArray("segv") << int(SIGSEGV) << u"SIGSEGV"_qs;
        QTest::newRow("uncaught exception") << QByteArray("terminate") << int(SIGABRT) << u"SIGABRT"_qs;
        QTest::newRow("abort") << QByteArray("abort") << int(SIGABRT) << u"SIGABRT"_qs;
        QTest::newRow("floating-point") << QByteArray("fpe") << int(SIGFPE) << u"SIGFPE"_qs;
        QTest::newRow("bus error") << QByteArray("bus") << int(SIGBUS) << u"SIGBUS"_qs;
        QTest::newRow("illegal instruction") << QByteArray("ill") << int(SIGILL) << u"SIGILL"_qs;
    }
    void aCrashIsReportedAtTheNextStart()
    {
        QFETCH(QByteArray, kind);
        QFETCH(int, signal);
        QFETCH(QString, name);
        // The child installs its handler without naming a folder, so its report lands in the
        // default one. Clearing that first makes the count of one below mean this child's report.
        const QString folder = CrashHandler::defaultFolder();
        QDir(folder).removeRecursively();
        for (bool consent : {true, false}) {
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QString::fromLatin1(crashChildVariable), QString::fromLatin1(kind));
            child.setProcessEnvironment(environment);
            // Qt Test takes the argument as the name of the one test function to run.
            child.start(QCoreApplication::applicationFilePath(), {u"crashChild"_qs});
            QVERIFY(child.waitForStarted());
            // Read now, since processId() gives 0 once the child has ended.
            const qint64 pid = child.processId();
            QVERIFY(child.waitForFinished(60000));
            if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == 77)
                QSKIP("no crash handler in this build (AddressSanitizer)");
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
            // On Unix QProcess gives the signal number as the exit code of a crashed child, so the
            // handler must let the signal kill the process after writing.
            QCOMPARE(child.exitCode(), signal);

            const QStringList reports = CrashHandler::pendingReports(folder);
            QCOMPARE(reports.size(), 1);
            const QFileInfo report(reports.first());
            // Masks out owner read and write; whatever is left is a right the file should not
            // have. Mode 0600 leaves nothing, 0644 leaves read for group and others.
            QCOMPARE(report.permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                     QFile::Permissions());
            QFile file(report.filePath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            file.close();
            const QStringList lines = text.split(u'\n');
            QCOMPARE(lines.value(0), u"Tillwise crash report"_qs);
            QCOMPARE(lines.value(1), u"signal: %1 %2"_qs.arg(signal).arg(name));
            QCOMPARE(lines.value(2), u"version: " TILLWISE_VERSION ""_qs);
            QCOMPARE(lines.value(3), u"release: "_qs + CrashReporter::releaseName().value_or(u"none"_qs));
            QCOMPARE(lines.value(4), u"pid: %1"_qs.arg(pid));
            QVERIFY(lines.value(5).startsWith(u"time: "_qs));
            QVERIFY(text.contains(u"\nbacktrace:\n"_qs));
            // Six header lines, the backtrace heading and the empty piece after a closing newline
            // make eight, so a ninth means there is something more.
            QVERIFY(lines.size() > 8);
            if (kind == "terminate")
                QVERIFY(text.contains(u"terminate: uncaught exception of type std::runtime_error\n"_qs));
            // What an exception says may quote the user's data: never written.
            QVERIFY(!text.contains(u"secret"_qs));

            // The next start.
            Fixture f;
            f.settings.setBool(u"crashReporting.enabled"_qs, consent);
            CrashReporter reporter(f.settings, &f.sender);
            reporter.observeConsentChanges();
            reporter.start();
            f.settle();
            // Empty in both passes: after the 202 with consent, by deletion without it. The second
            // pass counts on this when it expects exactly one report again.
            QTRY_VERIFY(CrashHandler::pendingReports(folder).isEmpty());
            if (!consent) {
                QCOMPARE(f.server.requests().size(), 0);
                continue;
            }
            QCOMPARE(f.server.requests().size(), 1);
            const LoopbackHttpServer::Request &sent = f.server.requests().first();
            QCOMPARE(sent.headers.value("x-report-key"), QByteArray("app-key"));
            const QJsonObject body = QJsonDocument::fromJson(sent.body).object();
            QCOMPARE(body.value(u"message"_qs).toString(), CrashReporter::withoutHomeFolder(text));
            QCOMPARE(body.value(u"tags"_qs).toObject().value(u"phase"_qs).toString(), u"crash"_qs);
            QCOMPARE(body.value(u"tags"_qs).toObject().value(u"signal"_qs).toString(), name);
            QCOMPARE(body.value(u"platform"_qs).toString(), u"linux"_qs);
            if (const auto release = CrashReporter::releaseName())
                QCOMPARE(body.value(u"release"_qs).toString(), *release);
        }
    }

    // A report leaves the folder only once the endpoint took it; one it refused, or one
    // that never reached it, is sent again at the next start.
    void aReportIsKeptUntilTheEndpointTakesIt_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("drop");
        QTest::newRow("endpoint unavailable") << 503 << false;
        QTest::newRow("connection dropped") << 0 << true;
        QTest::newRow("not found") << 404 << false;
    }
    void aReportIsKeptUntilTheEndpointTakesIt()
    {
        QFETCH(int, status);
        QFETCH(bool, drop);
        Fixture f;
        // A folder of its own, handed to the reporter, keeps this test away from the default one
        // the crash test clears.
        const QString folder = f.dir.filePath(u"crashes"_qs);
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + u"/crash-1.txt"_qs;
        QFile report(path);
        QVERIFY(report.open(QIODevice::WriteOnly));
        // The signal tag checked at the end is taken from the second line of this text.
        report.write("Tillwise crash report\nsignal: 11 SIGSEGV\n");
        report.close();
        f.settings.setBool(u"crashReporting.enabled"_qs, true);
        f.server.setHandler([status, drop](const LoopbackHttpServer::Request &) {
            LoopbackHttpServer::Response answer{status, "{}"};
            answer.drop = drop;
            return answer;
        });
        // Qt's network access sends a request again once when its connection is dropped.
        {
            CrashReporter reporter(f.settings, &f.sender, nullptr, folder);
            reporter.start();
            QTRY_VERIFY(f.server.requests().size() >= 1);
            f.settle();
            QVERIFY(QFile::exists(path));
            // A second start once the first send is over sends it again.
            const qsizetype before = f.server.requests().size();
            reporter.start();
            QTRY_VERIFY(f.server.requests().size() > before);
            f.settle();
            QVERIFY(QFile::exists(path));
        }
        f.server.setHandler([](const LoopbackHttpServer::Request &) { return LoopbackHttpServer::Response{202, "{}"}; });
        const qsizetype before = f.server.requests().size();
        // A new reporter plays the next start; the first was destroyed with its block, and the
        // server now accepts.
        CrashReporter reporter(f.settings, &f.sender, nullptr, folder);
        reporter.start();
        QTRY_VERIFY(f.server.requests().size() > before);
        QTRY_VERIFY(!QFile::exists(path));
        QCOMPARE(QJsonDocument::fromJson(f.server.requests().last().body).object().value(u"tags"_qs).toObject().value(u"signal"_qs).toString(),
                 u"SIGSEGV"_qs);
    }

    // Run by the test above, in a child process of its own.
    void crashChild()
    {
        const QByteArray kind = qgetenv(crashChildVariable);
        if (kind.isEmpty())
            QSKIP("runs in a child process");
        crashAs(kind);
    }

    // The build says which commit it is: the release name is never left out.
    void theBuildHasAReleaseName()
    {
        QVERIFY(CrashReporter::releaseName());
        QVERIFY(CrashReporter::releaseName()->startsWith(u"net.quenmoor.tillwise.linux@" TILLWISE_VERSION "+"_qs));
    }

    void releaseName()
    {
        // Version and build are joined with +. An empty build gives no name at all rather than one
        // ending in a bare +.
        QCOMPARE(CrashReporter::releaseName(u"2.1"_qs, u"57"_qs), std::optional(u"net.quenmoor.tillwise.linux@2.1+57"_qs));
        QVERIFY(!CrashReporter::releaseName(u"2.1"_qs, QString()));
    }

};

QTEST_GUILESS_MAIN(TestCrashReporter)
#include "tst_CrashReporter.moc"
