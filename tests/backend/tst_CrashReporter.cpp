#include "backend/CrashReporter.h"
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

struct Fixture
{
    QTemporaryDir dir;
    SettingsStore settings{dir.filePath(u"settings.json"_qs)};
    LoopbackHttpServer server{[](const LoopbackHttpServer::Request &) { return LoopbackHttpServer::Response{202, "{}"}; }};
    TelemetrySender sender{server.url(u"/report"_qs), u"app-key"_qs};

    // Lets any request that was sent reach the server.
    void settle() { QTest::qWait(150); }
};

} // namespace

// Crash reports: off until the user agrees, sent only while running, no home folder.
class TestCrashReporter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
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
        QVERIFY(!f.settings.contains(u"crashReporting.enabled"_qs));

        reporter.setEnabled(true);
        QVERIFY(reporter.isRunning());
        reporter.setUser(QUuid(u"6f9619ff-8b86-d011-b42d-00cf4fc964ff"_qs));
        QCOMPARE(reporter.user(), std::optional(u"6F9619FF-8B86-D011-B42D-00CF4FC964FF"_qs));
        reporter.capture(u"cannot open "_qs + QDir::homePath() + u"/.local/share/ledger.store"_qs,
                         {{u"phase"_qs, u"model_container_init"_qs}});
        f.settle();
        QCOMPARE(f.server.requests().size(), 1);
        const QJsonObject sent = QJsonDocument::fromJson(f.server.requests().last().body).object();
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
        reporter.setEnabled(false);
        QCOMPARE(calls, 0);
        reporter.setEnabled(true);
        reporter.setEnabled(true);
        QCOMPARE(calls, 1);
    }

    void releaseName()
    {
        QCOMPARE(CrashReporter::releaseName(u"2.1"_qs, u"57"_qs), std::optional(u"net.quenmoor.tillwise.linux@2.1+57"_qs));
        QVERIFY(!CrashReporter::releaseName(u"2.1"_qs, QString()));
    }

};

QTEST_GUILESS_MAIN(TestCrashReporter)
#include "tst_CrashReporter.moc"
