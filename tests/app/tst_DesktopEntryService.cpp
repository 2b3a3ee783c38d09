// Statement files given to the program ("tillwise FILE...") go through the drop's road one
// after the other, and a second start hands its files or action to the window that runs
// already over a private session bus (tst_DesktopEntryService_bus runs it under
// dbus-run-session; without that bus those cases skip).
#include "localization/L10n.h"
#include "sheets/MacQuickEntrySheet.h"
#include "sheets/import/MacDropZone.h"
#include "sheets/import/MacImportSheet.h"
#include "shell/DesktopEntryService.h"
#include "shell/MacSection.h"

#include "SheetTesting.h"
#include "StatementFiles.h"
#include "TestPaths.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QMimeData>
#include <QProcess>
#include <QTest>
#include <QUrl>

namespace {

using Phase = MacImportSheet::Phase;

MacImportSheet *importSheet(MacRootView &root)
{
    return qobject_cast<MacImportSheet *>(root.openSheet());
}

// Waits for the sheet that is open to finish reading its file.
bool settled(MacRootView &root)
{
    return QTest::qWaitFor([&] {
        MacImportSheet *sheet = importSheet(root);
        return sheet && sheet->phase() != Phase::parsing && sheet->phase() != Phase::picking;
    }, 20000);
}

bool closeSheet(MacRootView &root)
{
    QPointer<QDialog> sheet = root.openSheet();
    sheet->reject();
    return QTest::qWaitFor([&] { return !sheet; }, 5000);
}

bool hasPrivateBus()
{
    return qEnvironmentVariable("TILLWISE_PRIVATE_BUS") == QLatin1String("1")
        && QDBusConnection::sessionBus().isConnected();
}

QString program()
{
    return QDir(TestPaths::binaryDir()).filePath(QStringLiteral("app/tillwise"));
}

} // namespace

class TestDesktopEntryService : public QObject
{
    Q_OBJECT

    std::unique_ptr<SheetFixture> m_fixture;

    // The program started as a second process in the test's own data folder, its stderr
    // shown on failure; its exit code, or -1 when it did not end in time. The test's
    // event loop runs meanwhile, so the window here answers it.
    int runProgram(const QStringList &arguments, const QProcessEnvironment &environment, int timeoutMs = 60000)
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program(), arguments);
        if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    static QProcessEnvironment offscreen()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return environment;
    }

private Q_SLOTS:
    void init()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        m_fixture = std::make_unique<SheetFixture>();
        QVERIFY(m_fixture->isValid());
    }
    void cleanup() { m_fixture.reset(); }

    // Each file gets the sheet a drop gives it, the next once the sheet before is closed;
    // a file that is no statement gets the drop's own message.
    void filesOpenOneAfterTheOtherAsDropped()
    {
        MacRootView &root = *m_fixture->root;
        const QString coda = m_fixture->write(QStringLiteral("statement.cod"), StatementFiles::coda());
        const QString picture = m_fixture->write(QStringLiteral("photo.sta"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11));
        const QString mt940 = m_fixture->write(QStringLiteral("export.txt"), StatementFiles::mt940());

        // What the drop says of the picture.
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(picture)});
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&root, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&root, &drop);
        QVERIFY(drop.isAccepted());
        QVERIFY(settled(root));
        QCOMPARE(importSheet(root)->phase(), Phase::failed);
        const QString dropMessage = importSheet(root)->resultMessage();
        QVERIFY(!dropMessage.isEmpty());
        QVERIFY(closeSheet(root));

        root.importFiles({coda, picture, mt940});
        QVERIFY(settled(root));
        QCOMPARE(importSheet(root)->phase(), Phase::preview);
        QCOMPARE(importSheet(root)->preview()->filename, QStringLiteral("statement.cod"));
        // The next waits while this sheet is open.
        QTest::qWait(50);
        QCOMPARE(importSheet(root)->preview()->filename, QStringLiteral("statement.cod"));
        QVERIFY(closeSheet(root));

        QVERIFY(settled(root));
        QCOMPARE(importSheet(root)->phase(), Phase::failed);
        QCOMPARE(importSheet(root)->resultMessage(), dropMessage);
        QVERIFY(closeSheet(root));

        QVERIFY(settled(root));
        QCOMPARE(importSheet(root)->phase(), Phase::preview);
        QCOMPARE(importSheet(root)->preview()->filename, QStringLiteral("export.txt"));
        QVERIFY(closeSheet(root));
        QTest::qWait(50);
        QVERIFY(!root.openSheet());
    }

    // Many files given at once: each sheet says which of them it reads, and one click
    // cancels those after it; more than the queue holds are counted, not opened.
    void manyFilesOneQuestion_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("closeFirst");  // sheets closed one by one before the question
        QTest::addColumn<QString>("position");
        QTest::addColumn<int>("leftOut");
        QTest::newRow("one file") << 1 << 0 << "" << 0;
        QTest::newRow("three files") << 3 << 0 << "File 1 of 3" << 0;
        QTest::newRow("the last of three") << 3 << 2 << "File 3 of 3" << 0;
        QTest::newRow("ten thousand files") << 10000 << 2 << "File 3 of 10,000" << 0;
        QTest::newRow("more than the queue holds") << int(MacImportSheet::maximumQueuedFiles) + 2 << 0
                                                   << "File 1 of 100,000" << 2;
    }
    void manyFilesOneQuestion()
    {
        QFETCH(int, files);
        QFETCH(int, closeFirst);
        QFETCH(QString, position);
        QFETCH(int, leftOut);
        MacRootView &root = *m_fixture->root;
        const QString coda = m_fixture->write(QStringLiteral("many.cod"), StatementFiles::coda());
        root.importFiles(QStringList(files, coda));
        for (int i = 0; i < closeFirst; ++i) {
            QVERIFY(settled(root));
            QVERIFY(closeSheet(root));
        }
        QVERIFY(settled(root));
        MacImportSheet *sheet = importSheet(root);
        QCOMPARE(sheet->queuePosition()->isVisibleTo(sheet), !position.isEmpty());
        if (!position.isEmpty())
            QCOMPARE(sheet->queuePosition()->text(), position);
        QCOMPARE(sheet->filesLeftOut()->isVisibleTo(sheet), leftOut > 0);
        if (leftOut > 0)
            QCOMPARE(sheet->filesLeftOut()->text(), L10n::mac_import_files_left_out(leftOut, QStringLiteral("100,000")));
        const bool follow = files > closeFirst + 1;
        QCOMPARE(sheet->cancelRestButton()->isVisibleTo(sheet), follow);
        QCOMPARE(root.queuedFileCount(), qsizetype(std::min<qint64>(files, MacImportSheet::maximumQueuedFiles) - closeFirst - 1));
        QPointer<MacImportSheet> guard(sheet);
        if (follow)
            sheet->cancelRestButton()->click();
        else
            sheet->reject();
        QTRY_VERIFY(!guard);
        QTest::qWait(50);
        QVERIFY(!root.openSheet());
        QCOMPARE(root.queuedFileCount(), 0);
        // A file given later starts a count of its own.
        root.importFiles({coda});
        QVERIFY(settled(root));
        QVERIFY(!importSheet(root)->queuePosition()->isVisibleTo(importSheet(root)));
        QVERIFY(closeSheet(root));
    }

    // Files given before the ledger is open wait for it.
    void filesWaitForTheLedger()
    {
        MacRootView root(m_fixture->openAnotherContainer(), m_fixture->settings(), {QStringLiteral("tillwise")});
        root.show();
        DesktopEntryService::deliver(&root, {m_fixture->write(QStringLiteral("a.cod"), StatementFiles::coda())}, {});
        QVERIFY(!root.openSheet());
        root.startUp();
        QVERIFY(settled(root));
        QCOMPARE(importSheet(root)->phase(), Phase::preview);
        delete root.openSheet();
    }

    void actions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("quickEntry");
        QTest::addColumn<QString>("section");
        QTest::newRow("add-expense") << "add-expense" << true << "transactions";
        QTest::newRow("balance") << "balance" << false << "journal";
        QTest::newRow("unknown") << "other" << false << "transactions";
    }
    void actions()
    {
        QFETCH(QString, action);
        QFETCH(bool, quickEntry);
        QFETCH(QString, section);
        MacRootView &root = *m_fixture->root;
        root.setSection(MacSection::transactions);
        DesktopEntryService::deliver(&root, {}, action);
        QCOMPARE(qobject_cast<MacQuickEntrySheet *>(root.openSheet()) != nullptr, quickEntry);
        QCOMPARE(rawValue(root.section()), section);
    }

    // A second "tillwise FILE" hands the file to this window and ends with 0; so does the
    // desktop entry's action.
    void secondStartHandsOver_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a file") << "file";
        QTest::newRow("an action") << "action";
        QTest::newRow("ten thousand files") << "files";
    }
    void secondStartHandsOver()
    {
        QFETCH(QString, kind);
        if (!hasPrivateBus())
            QSKIP("no private session bus (tst_DesktopEntryService_bus runs it under dbus-run-session)");
        MacRootView &root = *m_fixture->root;
        DesktopEntryService service(&root);
        QVERIFY(service.isServing());
        // A second window of the program finds the name taken and serves nothing.
        DesktopEntryService second(&root);
        QVERIFY(!second.isServing());

        const QString coda = m_fixture->write(QStringLiteral("handed.cod"), StatementFiles::coda());
        const QStringList arguments = kind == QLatin1String("file") ? QStringList{QFileInfo(coda).fileName()}
            : kind == QLatin1String("files")
            ? QStringList(10000, QFileInfo(coda).fileName())
            : QStringList{QLatin1String(DesktopEntryService::actionArgument), QStringLiteral("add-expense")};
        // Started in the file's folder: the name goes over as an absolute path.
        QProcess process;
        QProcessEnvironment environment = offscreen();
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(QFileInfo(coda).absolutePath());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program(), arguments);
        QVERIFY(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);

        if (kind == QLatin1String("file") || kind == QLatin1String("files")) {
            QVERIFY(settled(root));
            QCOMPARE(importSheet(root)->phase(), Phase::preview);
            QCOMPARE(importSheet(root)->preview()->filename, QStringLiteral("handed.cod"));
            // In calls of a bounded size, every file arrives, and one question cancels them.
            if (kind == QLatin1String("files")) {
                QCOMPARE(importSheet(root)->queuePosition()->text(), QStringLiteral("File 1 of 10,000"));
                importSheet(root)->cancelRestButton()->click();
                QTRY_VERIFY(!root.openSheet());
                QCOMPARE(root.queuedFileCount(), 0);
            }
        } else {
            QTRY_VERIFY(qobject_cast<MacQuickEntrySheet *>(root.openSheet()));
        }
    }

    // A start from the menu or the desktop entry (no file, no action) brings the window
    // that runs to the front and ends with 0, instead of opening a second one.
    void aPlainStartRaisesTheRunningWindow()
    {
        if (!hasPrivateBus())
            QSKIP("no private session bus (tst_DesktopEntryService_bus runs it under dbus-run-session)");
        MacRootView &root = *m_fixture->root;
        DesktopEntryService service(&root);
        QVERIFY(service.isServing());
        QVERIFY(DesktopEntryService::isPlainStart({QStringLiteral("tillwise")}));
        QVERIFY(!DesktopEntryService::isPlainStart({QStringLiteral("tillwise"), QStringLiteral("-ScreenshotDemo")}));
        root.window()->hide();
        // A second window would keep running: it is given a few seconds to end.
        QCOMPARE(runProgram({}, offscreen(), 20000), 0);
        QTRY_VERIFY(root.window()->isVisible());
        QVERIFY(!root.openSheet());
    }

    // A start for another ledger (TILLWISE_HOME) never hands its files to this window:
    // the bus name is the ledger's, and a call naming another ledger's folder is refused.
    void aStartForAnotherLedgerOpensItsOwnWindow_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("tillwise FILE with another TILLWISE_HOME") << "start";
        QTest::newRow("a bus call naming another ledger") << "call";
    }
    void aStartForAnotherLedgerOpensItsOwnWindow()
    {
        QFETCH(QString, road);
        if (!hasPrivateBus())
            QSKIP("no private session bus (tst_DesktopEntryService_bus runs it under dbus-run-session)");
        MacRootView &root = *m_fixture->root;
        DesktopEntryService service(&root);
        QVERIFY(service.isServing());
        const QString coda = m_fixture->write(QStringLiteral("other.cod"), StatementFiles::coda());
        const QString otherLedger = m_fixture->files.filePath(QStringLiteral("ledger-b"));
        QVERIFY(DesktopEntryService::serviceName(otherLedger) != DesktopEntryService::serviceName(DesktopEntryService::ledgerFolder()));
        if (road == QLatin1String("start")) {
            const QString shot = m_fixture->files.filePath(QStringLiteral("b.png"));
            QProcessEnvironment environment = offscreen();
            environment.insert(QStringLiteral("TILLWISE_HOME"), otherLedger);
            // Its own window draws itself with the file's sheet and quits.
            QCOMPARE(runProgram({coda, QStringLiteral("-ScreenshotGrab"), shot}, environment), 0);
            QVERIFY(QFileInfo::exists(shot));
            QVERIFY(QFileInfo(otherLedger).isDir());
        } else {
            QDBusMessage call = QDBusMessage::createMethodCall(DesktopEntryService::serviceName(DesktopEntryService::ledgerFolder()),
                                                               QString::fromLatin1(DesktopEntryService::objectPath),
                                                               QStringLiteral("org.freedesktop.Application"),
                                                               QStringLiteral("Open"));
            call << QStringList{QUrl::fromLocalFile(coda).toString()}
                 << QVariantMap{{QString::fromLatin1(DesktopEntryService::ledgerKey), otherLedger}};
            QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call, 5000);
            QTRY_VERIFY(pending.isFinished());
            QVERIFY(pending.isError());
        }
        QTest::qWait(200);
        QVERIFY(!root.openSheet());
    }

    // Without a window to take them, or without a session bus, nothing is handed over and
    // the start opens its own window with the file's sheet.
    void withoutAWindowTheStartOpensItsOwn_data()
    {
        QTest::addColumn<bool>("bus");
        QTest::newRow("nobody holds the name") << true;
        QTest::newRow("no session bus") << false;
    }
    void withoutAWindowTheStartOpensItsOwn()
    {
        QFETCH(bool, bus);
        if (bus && !hasPrivateBus())
            QSKIP("no private session bus (tst_DesktopEntryService_bus runs it under dbus-run-session)");
        if (bus) {
            QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
                QString::fromLatin1(DesktopEntryService::applicationId)));
            QVERIFY(!DesktopEntryService::handOver({QStringLiteral("/nowhere.cod")}, {}));
        }
        const QString coda = m_fixture->write(QStringLiteral("own.cod"), StatementFiles::coda());
        const QString shot = m_fixture->files.filePath(QStringLiteral("own.png"));
        QProcessEnvironment environment = offscreen();
        if (!bus)
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
        // The window draws itself with the sheet over it and quits.
        QCOMPARE(runProgram({coda, QStringLiteral("-ScreenshotGrab"), shot}, environment), 0);
        QVERIFY(QFileInfo::exists(shot));
    }

    // The window icon is the desktop entry's, at each size it is installed in.
    void windowIconAtEverySize()
    {
        const QIcon icon = DesktopEntryService::icon();
        for (const int size : {16, 32, 48, 64, 128, 256}) {
            QVERIFY2(icon.availableSizes().contains(QSize(size, size)), qPrintable(QString::number(size)));
            const QString path = QDir(TestPaths::sourceDir())
                                     .filePath(QStringLiteral("app/desktop/icons/hicolor/%1x%1/apps/net.quenmoor.tillwise.png").arg(size));
            QCOMPARE(QImage(path).size(), QSize(size, size));
        }
    }
};

QTEST_MAIN(TestDesktopEntryService)
#include "tst_DesktopEntryService.moc"
