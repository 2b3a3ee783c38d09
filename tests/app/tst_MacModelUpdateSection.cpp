/*
 * Drives the section that shows and downloads classifier models through its real widgets, with an
 * HTTP server on the loopback standing in for the backend. Each test sets up a fixture, edits the
 * release row, session flags or files on disk, and only then opens the section, because the
 * service and the section are created at that point. Showing the section restores the account,
 * after which the tests wait for any check to end and read the current page, labels and buttons by
 * object name. Installed models live in one folder on disk that the tests share, so it is emptied
 * before each run.
 */
#include "backend/LiveSupabaseClient.h"
#include "categorization/ModelUpdateService.h"
#include "categorization/SmartCategorizationService.h"
#include "core/DataDirectory.h"
#include "localization/L10n.h"
#include "model/ModelContainerFactory.h"
#include "persistence/ModelContainer.h"
#include "sections/rules/MacModelUpdateSection.h"
#include "widgets/SymbolLabel.h"

#include "../support/BackendTesting.h"
#include "../support/FutureTesting.h"
#include "../support/LoopbackHttpServer.h"
#include "../support/ModelTesting.h"
#include "../support/StoreTesting.h"
#include "../support/ZipTesting.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString modelsDir()
{
    return dataDirectory() + u"/MLModels"_qs;
}

// A release ZIP holding one compiled classifier folder.
QByteArray releaseZip()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"NorraClassifier_v5.0.0.mlmodelc"_qs);
    writeFixedModel(folder, 5);
    const QString path = dir.filePath(u"release.zip"_qs);
    // The entries carry the folder name as prefix, so unpacking yields the model folder itself and
    // not its loose contents.
    if (!writeZip(path, folderEntries(folder, u"NorraClassifier_v5.0.0.mlmodelc/"_qs)))
        qFatal("cannot write a test archive");
    // The bytes are read into memory before returning, since the temporary directory is deleted
    // with its object.
    return readFile(path);
}

// A backend on the loopback serving release 5.0.0; signed in unless told otherwise.
struct Backend
{
    // Turned into JSON anew for each manifest request, so a test can edit it between two checks
    // and the next check sees the change.
    QJsonObject row;
    QByteArray file;
    bool signedIn = true;
    bool noVersions = false;  // the table holds no release yet
    int manifestReads = 0;
    // Must stay declared before the client, whose initializer calls server.url(); members are
    // built in declaration order. The same holds for signedIn.
    LoopbackHttpServer server;
    LiveSupabaseClient client;

    // The handler keeps a pointer to this object, so a Backend has to stay where it was built. It
    // reads the row and the archive only when a request arrives, which lets the constructor body
    // fill them after the server exists.
    Backend()
        : server([this](const LoopbackHttpServer::Request &r) { return answer(r); }),
          client(server.url(), u"anon-key"_qs,
                 std::make_shared<SwitchedSessionStore>(signedIn, QUuid(u"6F9619FF-8B86-D011-B42D-00CF4FC964FF"_qs), u"token"_qs))
    {
        // The archive comes first because file_hash below is the SHA-256 of exactly these bytes.
        file = releaseZip();
        row = QJsonObject{{u"version"_qs, u"5.0.0"_qs},
                          {u"min_app_version"_qs, u"0.1.0"_qs},
                          {u"created_at"_qs, u"2025-06-01T10:00:00Z"_qs},
                          {u"accuracy"_qs, 0.91},
                          {u"file_path"_qs, u"classifier/5.zip"_qs},
                          {u"file_size_mb"_qs, 12.34},
                          {u"release_notes"_qs, u"Better at groceries."_qs},
                          {u"file_hash"_qs, QString::fromLatin1(QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex())}};
    }

    // Plays the three steps of an update: the manifest row, a download address that points back at
    // this same server, then the archive. Other paths get a 404 with an empty object.
    LoopbackHttpServer::Response answer(const LoopbackHttpServer::Request &r)
    {
        if (r.path() == "/rest/v1/model_versions") {
            // Counted before the reply is chosen, so an empty table counts as a read too.
            ++manifestReads;
            return {200, QJsonDocument(noVersions ? QJsonArray() : QJsonArray{row}).toJson()};
        }
        if (r.path() == "/functions/v1/model-download")
            return {200, QJsonDocument(QJsonObject{{u"download_url"_qs, server.url(u"/files/release.zip"_qs).toString()}}).toJson()};
        if (r.path() == "/files/release.zip")
            return {200, file, "application/zip"};
        return {404, "{}"};
    }
};

struct SectionFixture
{
    // Declaration order matters for teardown: the section goes first, then the service it refers
    // to, then the backend whose client the service was given, and the container last.
    std::shared_ptr<ModelContainer> container = openLedgerContainer();
    Backend backend;
    std::unique_ptr<SmartCategorizationService> service;
    std::unique_ptr<MacModelUpdateSection> section;
    // What the section is told about the account, separate from the backend's session flag; a
    // signed-out test switches both.
    bool accountSignedIn = true;
    int restores = 0;

    // Kept apart from construction so that a test can prepare the backend first. Call it before
    // any of the helpers below, which dereference the service or the section.
    void open()
    {
        service = std::make_unique<SmartCategorizationService>(container->mainContext(), &backend.client);
        MacModelUpdateSection::Account account{[this] { ++restores; }, [this] { return accountSignedIn; }};
        section = std::make_unique<MacModelUpdateSection>(*service, account);
    }
    ModelUpdateService &updates() { return service->modelUpdateService(); }
    QString page() const
    {
        return section->findChild<QStackedWidget *>(u"modelState"_qs)->currentWidget()->objectName();
    }
    QString text(const QString &name) const { return section->findChild<QLabel *>(name)->text(); }
    SymbolLabel *error() const { return section->findChild<SymbolLabel *>(u"modelError"_qs); }
    // Shows the section and waits for its check to end.
    void appear()
    {
        section->show();
        // The restore count keeps the wait from ending before the section has acted on being
        // shown. It must equal one, so this works once per fixture.
        QTRY_VERIFY(restores == 1 && !updates().isChecking());
    }
};

} // namespace

// The classifier model section against a backend on the loopback.
class TestMacModelUpdateSection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each data row as well as each test. Without it, release 5.0.0
    // installed by one download row would still be in use in the next.
    void init()
    {
        QLocale::setDefault(QLocale(u"en"_qs));
        QDir(modelsDir()).removeRecursively();
    }

    // The number is taken as megabytes without conversion and rounded to one decimal: 18.75
    // becomes 18.8, and 0.04 becomes 0.0 instead of switching to a smaller unit.
    void sizeIsShownAsGiven_data()
    {
        QTest::addColumn<double>("megabytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("12.34") << 12.34 << u"12.3 MB"_qs;
        QTest::newRow("7") << 7.0 << u"7.0 MB"_qs;
        QTest::newRow("18.75") << 18.75 << u"18.8 MB"_qs;
        QTest::newRow("0.04") << 0.04 << u"0.0 MB"_qs;
    }
    void sizeIsShownAsGiven()
    {
        QFETCH(double, megabytes);
        QFETCH(QString, shown);
        QCOMPARE(MacModelUpdateSection::sizeText(megabytes), shown);
    }

    void versionInUse_data()
    {
        QTest::addColumn<QString>("installed");  // empty: none
        QTest::addColumn<QString>("shown");
        QTest::newRow("none") << QString() << u"v4.6.1"_qs;
        QTest::newRow("downloaded") << u"4.9.0"_qs << u"v4.9.0"_qs;
        // An installed version needs three numbers; "4.9" is passed over even though its folder
        // and record exist, and v4.6.1 is shown as when nothing is installed.
        QTest::newRow("two numbers") << u"4.9"_qs << u"v4.6.1"_qs;
    }
    void versionInUse()
    {
        QFETCH(QString, installed);
        QFETCH(QString, shown);
        if (!installed.isEmpty()) {
            // The folder name goes into the record too, so both must come from this one string.
            const QString folder = u"NorraClassifier_v"_qs + installed + u".mlmodelc"_qs;
            writeFixedModel(modelsDir() + u'/' + folder, 3);
            InstalledModelInfo info{installed, QDateTime(QDate(2025, 1, 2), QTime(3, 4)), 0.8, folder};
            writeFile(modelsDir() + u"/installed_model.json"_qs, info.toJson());
        }
        SectionFixture f;
        f.open();
        // Read without showing the section, so the version has to be there as soon as it is built.
        QCOMPARE(f.text(u"modelVersion"_qs), shown);
        QCOMPARE(f.section->versionText(), shown);
    }

    void signedOutCannotCheck()
    {
        SectionFixture f;
        f.backend.signedIn = false;
        f.accountSignedIn = false;
        f.open();
        f.appear();
        QCOMPARE(f.page(), u"modelStatus"_qs);
        QCOMPARE(f.text(u"modelStatusText"_qs), L10n::mac_model_update_unavailable_direct());
        QVERIFY(!f.section->findChild<QPushButton *>(u"modelCheckNow"_qs)->isEnabled());
        // The account was still restored once, as appear() waits for that, but no manifest request
        // followed.
        QCOMPARE(f.backend.manifestReads, 0);
        QVERIFY(f.error()->isHidden());
    }

    // A check that finds no release says so, and only that: not also "up to date".
    void aFailedCheckIsOneStateWithOneText()
    {
        SectionFixture f;
        // The server still answers 200, with an empty array; the service has to treat that as an
        // error.
        f.backend.noVersions = true;
        f.open();
        f.appear();
        QCOMPARE(f.page(), u"modelStatus"_qs);
        QVERIFY(f.updates().lastError());
        // isVisible() also needs the parents to be shown, unlike isHidden(), which reports only
        // the widget's own state. Here it proves the reader can see the error.
        QVERIFY(f.error()->isVisible());
        QCOMPARE(f.error()->text(), f.updates().lastError()->errorDescription());
        QVERIFY(!f.section->findChild<QLabel *>(u"modelStatusText"_qs)->isVisible());
        QVERIFY(f.section->findChild<QPushButton *>(u"modelCheckNow"_qs)->isEnabled());
        // A later check that works shows the status alone again.
        f.backend.noVersions = false;
        // Equal to the version in use when nothing is installed, so this check succeeds without
        // offering an update.
        f.backend.row.insert(u"version"_qs, u"4.6.1"_qs);
        f.section->findChild<QPushButton *>(u"modelCheckNow"_qs)->click();
        // The first check's error is still set at the click, so the wait ends only once it has
        // been cleared and no check is running.
        QTRY_VERIFY(!f.updates().isChecking() && !f.updates().lastError());
        QCOMPARE(f.page(), u"modelStatus"_qs);
        QVERIFY(f.section->findChild<QLabel *>(u"modelStatusText"_qs)->isVisible());
        QCOMPARE(f.text(u"modelStatusText"_qs), L10n::mac_model_up_to_date());
        QVERIFY(f.error()->isHidden());
    }

    void sizeInTheReadersLanguage()
    {
        QLocale::setDefault(QLocale(u"fr"_qs));
        // French uses a decimal comma, a narrow no-break space (U+202F) and "Mo"; Dutch below
        // shares the comma but keeps "MB".
        QCOMPARE(MacModelUpdateSection::sizeText(12.34), u"12,3"_qs + QChar(0x202F) + u"Mo"_qs);
        QLocale::setDefault(QLocale(u"nl"_qs));
        QCOMPARE(MacModelUpdateSection::sizeText(12.34), u"12,3 MB"_qs);
        QLocale::setDefault(QLocale(u"en"_qs));
    }

    void offersTheNewerRelease_data()
    {
        QTest::addColumn<QString>("notes");
        QTest::newRow("with changelog") << u"Better at groceries."_qs;
        QTest::newRow("empty changelog") << QString();
    }
    void offersTheNewerRelease()
    {
        QFETCH(QString, notes);
        SectionFixture f;
        f.backend.row.insert(u"release_notes"_qs, notes);
        f.open();
        f.appear();
        QCOMPARE(f.page(), u"modelUpdate"_qs);
        QCOMPARE(f.text(u"modelNewVersion"_qs), u"v5.0.0"_qs);
        QCOMPARE(f.text(u"modelSize"_qs), u"12.3 MB"_qs);
        auto *changelog = f.section->findChild<QLabel *>(u"modelChangelog"_qs);
        // An empty changelog must hide its label, not leave a blank one on the page.
        QCOMPARE(changelog->isHidden(), notes.isEmpty());
        QCOMPARE(changelog->text(), notes);
    }

    void download_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("succeeds") << QString();
        QTest::newRow("bad hash") << u"hash"_qs;
        QTest::newRow("classifier cannot load it") << u"reload"_qs;
    }
    void download()
    {
        QFETCH(QString, failure);
        SectionFixture f;
        // Only the hash in the row changes; the archive is served intact, so the download itself
        // works and the comparison is what fails.
        if (failure == u"hash")
            f.backend.row.insert(u"file_hash"_qs, QString(64, u'0'));
        f.open();
        QVERIFY(waitFor(f.service->initializeML()));
        if (failure == u"reload") {
            // The installed files go bad before the classifier reads them.
            QObject::connect(&f.updates(), &ModelUpdateService::changed, f.section.get(), [&f] {
                // The signal may come before anything is installed and more than once, so the
                // model's presence is tested before its version; removing a folder that is already
                // gone does no harm.
                if (f.updates().installedModel() && f.updates().installedModel()->version == u"5.0.0"_qs)
                    QDir(modelsDir() + u"/NorraClassifier_v5.0.0.mlmodelc"_qs).removeRecursively();
            });
        }
        f.appear();
        QCOMPARE(f.page(), u"modelUpdate"_qs);
        auto *button = f.section->findChild<QPushButton *>(u"modelDownload"_qs);
        auto *progress = f.section->findChild<QProgressBar *>(u"modelProgress"_qs);
        QVERIFY(!button->isHidden());
        QVERIFY(progress->isHidden());
        button->click();
        // Checked straight after click(), before the event loop runs again: the busy state has to
        // be set in the click itself, with the bar taking the button's place.
        QVERIFY(f.section->isDownloading());
        QVERIFY(button->isHidden());
        QVERIFY(!progress->isHidden());
        // Allows 20 seconds instead of the usual 5, as this covers the requests, the unpacking and
        // the classifier's reload.
        QTRY_VERIFY_WITH_TIMEOUT(!f.section->isDownloading(), 20000);

        if (failure.isEmpty()) {
            QVERIFY(f.section->didFinish());
            QCOMPARE(f.page(), u"modelFinished"_qs);
            QCOMPARE(f.text(u"modelVersion"_qs), u"v5.0.0"_qs);
            QVERIFY(f.error()->isHidden());
            return;
        }
        QVERIFY(!f.section->didFinish());
        QVERIFY(f.page() != u"modelFinished"_qs);
        QVERIFY(f.updates().lastError());
        QVERIFY(!f.error()->isHidden());
        QCOMPARE(f.error()->text(), f.updates().lastError()->errorDescription());
        // After a bad hash the offer stays with its button back, so the reader can try again. For
        // the reload failure the page is only required not to be the finished one.
        if (failure == u"hash") {
            QCOMPARE(f.page(), u"modelUpdate"_qs);
            QVERIFY(!button->isHidden());
        }
    }
};

QTEST_MAIN(TestMacModelUpdateSection)
#include "tst_MacModelUpdateSection.moc"
