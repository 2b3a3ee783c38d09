/*
 * Tests the rule that decides what counts as a model update, then runs checks, downloads and
 * installs against an HTTP server on the loopback and inspects the data directory afterwards.
 * Backend holds one release as a row and its file bytes; tests change these fields between calls,
 * and the server reads them again for each request. A check fetches the row, while a download asks
 * for the file's address and then fetches the archive. An old install has to be on disk before a
 * service is constructed or initialized, because the record is read then. All tests share the data
 * directory, which init() empties.
 */
#include "categorization/ModelUpdateService.h"

#include "backend/LiveSupabaseClient.h"
#include "categorization/MLCategorizationService.h"
#include "categorization/SmartCategorizationService.h"
#include "core/DataDirectory.h"
#include "localization/L10n.h"
#include "persistence/ModelContainer.h"
#include "model/ModelContainerFactory.h"
#include "persistence/ModelContext.h"
#include "platform/ModelCompiler.h"

#include "../support/BackendTesting.h"
#include "../support/CategorizerTesting.h"
#include "../support/FutureTesting.h"
#include "../support/LoopbackHttpServer.h"
#include "../support/ModelTesting.h"
#include "../support/ZipTesting.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Both values are indexes into MLCategorizationService::outputCategories(). They must differ,
// because the category a model answers with is how the install test knows the new weights are in
// use.
const int oldWinner = 17;  // pets
const int newWinner = 5;   // transport

// Has to name the same folder the service uses, since tests both plant old installs here and look
// for the results here.
QString modelsDir()
{
    return dataDirectory() + u"/MLModels"_qs;
}

// toHex() gives lower-case digits, so the plain rows send a lower-case hash and the upper-case row
// has to convert it itself.
QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Every file and folder under the data directory, relative to it.
QStringList dataTree()
{
    // Hidden and System are included so that dot files and, on Unix, broken links also show up as
    // leftovers.
    QStringList items;
    QDirIterator it(dataDirectory(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        items.append(QDir(dataDirectory()).relativeFilePath(it.next()));
    // QDirIterator promises no order, so sorting keeps the list the same from run to run.
    items.sort();
    return items;
}

// The entries of a release ZIP: a compiled model folder at the top.
QList<ZipEntry> modelEntries(const QString &folderName, int winner, const QString &prefix = QString())
{
    // The model is written to a scratch folder only to be read back as entries; the folder
    // disappears when this function returns.
    QTemporaryDir dir;
    const QString folder = dir.filePath(folderName);
    writeFixedModel(folder, winner);
    // With an empty prefix the names start with "NorraClassifier_v5.0.0.mlmodelc/"; with
    // "release/" the model folder sits one level deeper, which the installer must refuse.
    return folderEntries(folder, prefix + folderName + u'/');
}

// Returns the archive as bytes in memory, because the server sends it from there. With stored set,
// the contents are not compressed, so a test can find and alter them inside the archive.
QByteArray zipBytes(const QList<ZipEntry> &entries, bool stored = false)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"release.zip"_qs);
    // QVERIFY cannot be used here, as it returns without a value on failure; a broken fixture ends
    // the whole run instead.
    if (!writeZip(path, entries, stored))
        qFatal("cannot write a test archive");
    return readFile(path);
}

// A backend serving one release: its row, the download function and the file.
struct Backend
{
    // Sent as the only element of the array that answers a version query. Tests edit single keys
    // to change what the next check sees.
    QJsonObject row;
    QByteArray file;
    // Applies to the file request only; the row and the address are still served with 200, so a
    // 404 here fails the last step of a download.
    int fileStatus = 200;
    QString downloadURL;  // empty: the server's own file address
    // Must be declared before client, whose session store is built from it. Tests flip it
    // afterwards to sign the user out and in again.
    bool signedIn = true;
    // Declared before client because the client's constructor arguments use server.url(); members
    // are built in order of declaration, whatever the initializer list says.
    LoopbackHttpServer server;
    LiveSupabaseClient client;

    // The handler captures this, so a Backend must stay where it was built and not be copied or
    // moved.
    Backend()
        : server([this](const LoopbackHttpServer::Request &r) { return answer(r); }),
          client(server.url(), u"anon-key"_qs,
                 std::make_shared<SwitchedSessionStore>(signedIn, QUuid(u"6F9619FF-8B86-D011-B42D-00CF4FC964FF"_qs), u"token"_qs))
    {
        // The default release is 5.0.0, above both the built-in 4.6.1 and the 4.9.0 of
        // installOldModel(), so it is an update in either case.
        setRelease(u"5.0.0"_qs, zipBytes(modelEntries(u"NorraClassifier_v5.0.0.mlmodelc"_qs, newWinner)));
    }

    // Replaces the whole row and computes file_hash from the given bytes, so even a damaged
    // archive gets a matching hash and fails at a later step. Changes to single keys must come
    // after this call or they are lost.
    void setRelease(const QString &version, const QByteArray &bytes, const QString &filePath = u"classifier/5.zip"_qs)
    {
        file = bytes;
        row = QJsonObject{{u"version"_qs, version},
                          {u"min_app_version"_qs, u"0.1.0"_qs},
                          {u"created_at"_qs, u"2025-06-01T10:00:00Z"_qs},
                          {u"accuracy"_qs, 0.91},
                          {u"file_path"_qs, filePath},
                          {u"file_size_mb"_qs, 0.1},
                          {u"file_hash"_qs, QString::fromLatin1(sha256(bytes))}};
    }

    // Plays the three steps of an update: the row, the address of the file, and the file. Any
    // other path gets a 404, so a request to an unexpected address shows up as a failure.
    LoopbackHttpServer::Response answer(const LoopbackHttpServer::Request &r)
    {
        if (r.path() == "/rest/v1/model_versions")
            return {200, QJsonDocument(QJsonArray{row}).toJson()};
        if (r.path() == "/functions/v1/model-download") {
            // Worked out per request, because the server's own address is known only once it is
            // running. A test that sets downloadURL sends the service somewhere else.
            const QString url = downloadURL.isEmpty() ? server.url(u"/files/release.zip"_qs).toString() : downloadURL;
            return {200, QJsonDocument(QJsonObject{{u"download_url"_qs, url}}).toJson()};
        }
        if (r.path() == "/files/release.zip")
            return {fileStatus, file, "application/zip"};
        return {404, "{}"};
    }

    // Counts the requests received so far, as a comparison adds 1 when the path matches and 0
    // otherwise. Tests use it to show that a call did or did not reach the server.
    int requestsTo(const QByteArray &path) const
    {
        int n = 0;
        for (const auto &r : server.requests())
            n += r.path() == path;
        return n;
    }
};

// An earlier install of 4.9.0 (above the built-in model), as the service leaves it.
QByteArray installOldModel()
{
    // The folder name must be the one derived from the version in the record, otherwise the
    // service discards the record.
    const QString folder = modelsDir() + u"/NorraClassifier_v4.9.0.mlmodelc"_qs;
    writeFixedModel(folder, oldWinner);
    // 4.9.0 lies between the built-in 4.6.1 and the released 5.0.0: it is used in place of the
    // built-in model, and 5.0.0 still counts as newer.
    InstalledModelInfo info{u"4.9.0"_qs, QDateTime(QDate(2025, 1, 2), QTime(3, 4)), 0.8,
                            u"NorraClassifier_v4.9.0.mlmodelc"_qs};
    // The exact bytes are also returned, so a failure test can check that the record was not
    // rewritten at all.
    writeFile(modelsDir() + u"/installed_model.json"_qs, info.toJson());
    return info.toJson();
}

// Gives SmartCategorizationService a database of its own outside the data directory, so dataTree()
// never lists it. The folder is declared before the container so that the container is destroyed
// first, while its file still exists.
struct Store
{
    QTemporaryDir dir;
    std::shared_ptr<ModelContainer> container;
    Store()
    {
        container = ModelContainer::create(ModelContainerFactory::schema(),
                                           ModelConfiguration::onDisk(dir.filePath(u"update.store"_qs)))
                        .value();
    }
};

} // namespace

// Checking for, downloading and installing classifier releases against a backend
// on the loopback, and what stays when anything goes wrong.
class TestModelUpdateService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row, so a model or record left
    // by one row cannot affect the next.
    void init()
    {
        QDir(dataDirectory()).removeRecursively();
        QDir().mkpath(dataDirectory());
    }

    // An update needs a version above the built-in one, written strictly in three parts, and an
    // app at least as new as the minimum. Each refused row breaks one of these: in "app too old",
    // 1.1.9 is below 1.2.0 although 4.6.2 is newer than 4.6.1.
    void updateRule_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("minApp");
        QTest::addColumn<QString>("app");
        QTest::addColumn<bool>("update");
        QTest::newRow("same as built-in") << "4.6.1" << "1.0.0" << "1.0.0" << false;
        QTest::newRow("one patch newer") << "4.6.2" << "1.0.0" << "1.0.0" << true;
        QTest::newRow("app too old") << "4.6.2" << "1.2.0" << "1.1.9" << false;
        // The empty text parses to no version, and an unknown app version counts as not meeting
        // the minimum.
        QTest::newRow("no app version") << "4.6.2" << "1.0.0" << "" << false;
        QTest::newRow("minimum unparsable") << "4.6.2" << "x" << "1.0.0" << false;
        QTest::newRow("version unparsable") << "new" << "1.0.0" << "1.0.0" << false;
        QTest::newRow("two-part version") << "5.0" << "1.0.0" << "1.0.0" << false;
        // The version becomes part of a folder name, so text that could lead out of the models
        // folder must not count as an update.
        QTest::newRow("version naming a path") << "5.0.0/../../x" << "1.0.0" << "1.0.0" << false;
    }
    void updateRule()
    {
        QFETCH(QString, version);
        QFETCH(QString, minApp);
        QFETCH(QString, app);
        QFETCH(bool, update);
        ModelManifest m;
        m.latestVersion = version;
        m.minAppVersion = minApp;
        // The app version is passed as an optional, so the rows can also cover the case where it
        // is unknown.
        QCOMPARE(ModelUpdateService::isUpdate(m, ModelVersion::bundled, ModelVersion::fromString(app)), update);
    }

    // Constructing a service without a client is enough here, because the installed record is read
    // and checked in the constructor. Each block builds a new service to make it read the disk
    // again.
    void constructionPreparesFolderAndChecksRecord()
    {
        {
            ModelUpdateService service(nullptr, ModelVersion(1, 0, 0));
            // Nothing is written until a download needs the folder.
            QVERIFY(!QFile::exists(modelsDir()));
            QVERIFY(!service.installedModel());
            QVERIFY(!service.downloadedModelPath());
        }
        // Written between the two services on purpose: the first has gone, and only a new one
        // picks the record up.
        installOldModel();
        {
            ModelUpdateService service(nullptr, ModelVersion(1, 0, 0));
            QVERIFY(service.installedModel());
            QCOMPARE(service.downloadedModelPath(), std::optional(modelsDir() + u"/NorraClassifier_v4.9.0.mlmodelc"_qs));
        }
        // A record at or below the built-in version gives no path, though it stays.
        InstalledModelInfo low{u"4.6.1"_qs, QDateTime(QDate(2025, 1, 2), QTime(3, 4)), 0.8,
                               u"NorraClassifier_v4.6.1.mlmodelc"_qs};
        // The folder really exists and the record names it correctly, so only the version, equal
        // to the built-in 4.6.1, can be the reason for giving no path.
        writeFixedModel(modelsDir() + u"/NorraClassifier_v4.6.1.mlmodelc"_qs, oldWinner);
        writeFile(modelsDir() + u"/installed_model.json"_qs, low.toJson());
        {
            ModelUpdateService service(nullptr, ModelVersion(1, 0, 0));
            QVERIFY(service.installedModel());
            QVERIFY(!service.hasDownloadedModel());
            QVERIFY(!service.downloadedModelPath());
        }
        // A record naming anything but its own release folder is discarded.
        for (const QString &path : {u"../../elsewhere.mlmodelc"_qs, u"NorraClassifier_v4.9.0.mlmodelc/.."_qs,
                                    u"missing.mlmodelc"_qs}) {
            // 4.9.0 is above the built-in version, so each record is refused for its path alone.
            // The second path starts with a folder that exists but climbs out of it again with
            // "..".
            InstalledModelInfo bad{u"4.9.0"_qs, QDateTime(QDate(2025, 1, 2), QTime(3, 4)), 0.8, path};
            writeFile(modelsDir() + u"/installed_model.json"_qs, bad.toJson());
            ModelUpdateService service(nullptr, ModelVersion(1, 0, 0));
            QVERIFY2(!service.installedModel(), qPrintable(path));
            // Discarding also deletes the file, so the next start does not meet the same record
            // again.
            QVERIFY(!QFile::exists(modelsDir() + u"/installed_model.json"_qs));
        }
    }

    void checkForUpdates()
    {
        Backend backend;
        ModelUpdateService service(&backend.client, ModelVersion(1, 0, 0));
        QVERIFY(waitFor(service.checkForUpdates()));
        QVERIFY(service.updateAvailable());
        QCOMPARE(service.latestManifest()->latestVersion, u"5.0.0"_qs);
        QVERIFY(!service.lastError());

        // The minimum program version is above ours.
        backend.row.insert(u"min_app_version"_qs, u"2.0.0"_qs);
        QVERIFY(waitFor(service.checkForUpdates()));
        QVERIFY(!service.updateAvailable());

        // Without a signed-in user nothing is asked and the state stays.
        backend.signedIn = false;
        // The request count is compared before and after, because an unchanged updateAvailable()
        // alone would not show that the server was left alone.
        const int before = backend.requestsTo("/rest/v1/model_versions");
        QVERIFY(waitFor(service.checkForUpdates()));
        QVERIFY(!service.updateAvailable());
        QCOMPARE(backend.requestsTo("/rest/v1/model_versions"), before);
        // The manifest from the earlier check is kept, so a skipped check does not count as having
        // found nothing.
        QVERIFY(service.latestManifest());

        // No row at all: the server offers no model, which is no error of the server's.
        backend.signedIn = true;
        LoopbackHttpServer empty([](const LoopbackHttpServer::Request &) { return LoopbackHttpServer::Response{200, "[]"}; });
        const bool alwaysSignedIn = true;
        LiveSupabaseClient emptyClient(empty.url(), u"anon-key"_qs,
                                       std::make_shared<SwitchedSessionStore>(alwaysSignedIn, QUuid::createUuid(), u"t"_qs));
        ModelUpdateService none(&emptyClient, ModelVersion(1, 0, 0));
        QVERIFY(waitFor(none.checkForUpdates()));
        QVERIFY(none.lastError());
        QCOMPARE(none.lastError()->kind(), ModelUpdateError::Kind::noModelOffered);
        QCOMPARE(none.lastError()->errorDescription(), L10n::error_model_update_no_model_offered());
        QVERIFY(!none.updateAvailable());
    }

    // Three ways of delivering the same model: a ZIP, a ZIP whose hash is written in upper case,
    // and a model package instead of a compiled folder.
    void installsAndUsesTheRelease_data()
    {
        QTest::addColumn<bool>("upperCaseHash");
        QTest::addColumn<bool>("package");
        QTest::newRow("zip") << false << false;
        QTest::newRow("upper-case hash") << true << false;
        QTest::newRow("model package") << false << true;
    }
    void installsAndUsesTheRelease()
    {
        QFETCH(bool, upperCaseHash);
        QFETCH(bool, package);
        // An older model is in place first, so the test also covers removing it and switching
        // over.
        installOldModel();
        Backend backend;
        if (package) {
            // The folder lives only inside this block, which is enough because setRelease()
            // receives the bytes of the packed file.
            QTemporaryDir dir;
            writeFixedModel(dir.filePath(u"m.mlmodelc"_qs), newWinner);
            QVERIFY(ModelCompiler::pack(dir.filePath(u"m.mlmodelc"_qs), dir.filePath(u"m.mlpackage"_qs)).ok());
            backend.setRelease(u"5.0.0"_qs, readFile(dir.filePath(u"m.mlpackage"_qs)), u"classifier/5.mlpackage"_qs);
        }
        // Has to follow setRelease(), which writes the hash in lower case again.
        if (upperCaseHash)
            backend.row.insert(u"file_hash"_qs, backend.row.value(u"file_hash"_qs).toString().toUpper());

        Store store;
        SmartCategorizationService service(store.container->mainContext(), &backend.client);
        // The old model is loaded before the update, so the later version check shows a switch in
        // the running service and not a first load.
        QVERIFY(waitFor(service.initializeML()));
        QCOMPARE(service.mlModelVersion(), std::optional(ModelVersion(4, 9, 0)));

        QVERIFY(waitFor(service.checkForModelUpdates()));
        QVERIFY(service.modelUpdateService().updateAvailable());
        auto done = service.downloadModelUpdate();
        QVERIFY(waitFor(done));
        // Read before the verdict so that a failed install prints its cause.
        const auto error = service.modelUpdateService().lastError();
        QVERIFY2(done.result(), qPrintable(error ? error->errorDescription() : QString()));

        const QStringList models = QDir(modelsDir()).entryList({u"*.mlmodelc"_qs}, QDir::Dirs);
        // Exactly one folder may remain: 5.0.0 has arrived and 4.9.0 has been removed.
        QCOMPARE(models, QStringList{u"NorraClassifier_v5.0.0.mlmodelc"_qs});
        // The download, the unpacking folder and the set-aside old model are all working files
        // that a finished install must clear away.
        QVERIFY(!QFile::exists(modelsDir() + u"/model_download.zip"_qs));
        QVERIFY(!QFile::exists(modelsDir() + u"/temp_unzip"_qs));
        QVERIFY(!QFile::exists(modelsDir() + u"/temp_previous"_qs));
        const auto record = InstalledModelInfo::fromJson(readFile(modelsDir() + u"/installed_model.json"_qs));
        QVERIFY(record);
        QCOMPARE(record->version, u"5.0.0"_qs);
        QCOMPARE(record->modelPath, u"NorraClassifier_v5.0.0.mlmodelc"_qs);
        QCOMPARE(record->accuracy, 0.91);
        // This signature marks the folder as a cache, so backup tools that honour the convention
        // can skip it.
        QVERIFY(readFile(modelsDir() + u"/CACHEDIR.TAG"_qs).startsWith("Signature: 8a477f597d28d172789f06886806bc55"));
        QCOMPARE(service.mlModelVersion(), std::optional(ModelVersion(5, 0, 0)));
        QVERIFY(!service.modelUpdateService().updateAvailable());
        const auto result = service.mlService()->categorize(u"anything at all"_qs);
        QVERIFY(result);
        // Category 5 can only come from the new model, as the old one was written with 17.
        QCOMPARE(result->category, MLCategorizationService::outputCategories()[newWinner]);
        // Every item below the models folder contains "MLModels/"; only the folder itself does
        // not. A difference of one therefore means nothing was written elsewhere.
        QCOMPARE(dataTree().filter(u"MLModels/"_qs).size(), dataTree().size() - 1);

        // The same release again is installed again.
        auto again = service.downloadModelUpdate();
        QVERIFY(waitFor(again));
        QVERIFY(again.result());
        QCOMPARE(QDir(modelsDir()).entryList({u"*.mlmodelc"_qs}, QDir::Dirs), models);
        QCOMPARE(backend.requestsTo("/files/release.zip"), 2);
    }

    void failureKeepsTheOldModel_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("hash");          // "-": none; empty: the file's
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("address");       // empty: the server's
        QTest::addColumn<QString>("cause");         // part of the error text
        // Valid on its own, so rows that use it must fail because of the hash, status, address,
        // version or record they set.
        const QByteArray good = zipBytes(modelEntries(u"NorraClassifier_v5.0.0.mlmodelc"_qs, newWinner));
        const QString noMlmodelc = u"No .mlmodelc found in ZIP archive"_qs;
        const QString refusedPrefix = QStringLiteral("The archive holds an entry that cannot be installed: ");

        QList<ZipEntry> crc = modelEntries(u"NorraClassifier_v5.0.0.mlmodelc"_qs, newWinner);
        // Stored without compression, so that the weights can be found byte for byte in the
        // archive.
        QByteArray damaged = zipBytes(crc, true);
        // Stored entries: flip one byte of the weights, whose bytes are in the archive as they are.
        const qsizetype at = damaged.indexOf(crc.last().content.left(64).mid(32));
        // XOR with a value other than zero always changes the byte. The row's hash is taken from
        // the damaged bytes, so the hash check passes and the CRC has to catch it.
        damaged[at + 3] = char(damaged[at + 3] ^ 0x5a);

        QList<ZipEntry> symlink = modelEntries(u"NorraClassifier_v5.0.0.mlmodelc"_qs, newWinner);
        symlink.append({u"NorraClassifier_v5.0.0.mlmodelc/link"_qs, "/etc", true});
        QList<ZipEntry> many = modelEntries(u"NorraClassifier_v5.0.0.mlmodelc"_qs, newWinner);
        // 300 small files on top of a valid model exceed the limit by their number, not by their
        // size.
        for (int i = 0; i < 300; ++i)
            many.append({u"NorraClassifier_v5.0.0.mlmodelc/extra%1"_qs.arg(i), "x"});
        // Named and placed as expected, so it unpacks, and the failure comes only when the model
        // is loaded.
        QList<ZipEntry> unreadable{{u"NorraClassifier_v5.0.0.mlmodelc/model.json"_qs, "{ not a model"},
                                   {u"NorraClassifier_v5.0.0.mlmodelc/weights.bin"_qs, "1234"}};

        QTest::newRow("wrong hash") << "5.0.0" << good << QString(64, u'0') << 200 << "" << "00000000";
        QTest::newRow("not found") << "5.0.0" << good << "" << 404 << "" << L10n::error_model_update_server();
        QTest::newRow("no file_hash") << "5.0.0" << good << "-" << 200 << "" << L10n::error_model_update_server();
        QTest::newRow("nested folder")
            << "5.0.0" << zipBytes(modelEntries(u"NorraClassifier_v5.0.0.mlmodelc"_qs, newWinner, u"release/"_qs))
            << "" << 200 << "" << noMlmodelc;
        QTest::newRow("CRC damage") << "5.0.0" << damaged << "" << 200 << "" << QStringLiteral("The archive is damaged");
        QTest::newRow("parent entry") << "5.0.0" << zipBytes({{u"../evil.txt"_qs, "x"}}) << "" << 200 << ""
                                      << refusedPrefix + u"../evil.txt"_qs;
        QTest::newRow("nested parent entry")
            << "5.0.0" << zipBytes({{u"NorraClassifier_v5.0.0.mlmodelc/../../evil.txt"_qs, "x"}}) << "" << 200 << ""
            << refusedPrefix;
        QTest::newRow("absolute entry") << "5.0.0" << zipBytes({{u"/tmp/tillwise-evil.txt"_qs, "x"}}) << "" << 200 << ""
                                        << refusedPrefix + u"/tmp/tillwise-evil.txt"_qs;
        QTest::newRow("symbolic link") << "5.0.0" << zipBytes(symlink) << "" << 200 << "" << refusedPrefix;
        QTest::newRow("entry cap") << "5.0.0" << zipBytes(many) << "" << 200 << ""
                                   << QStringLiteral("The archive holds more files or data than allowed");
        QTest::newRow("unreadable model") << "5.0.0" << zipBytes(unreadable) << "" << 200 << "" << "Model cannot be used";
        // ModelVersion would read "5.0" as 5.0.0, but a release must spell out all three parts.
        QTest::newRow("two-part version") << "5.0" << good << "" << 200 << "" << L10n::error_model_update_server();
        QTest::newRow("version with slash") << "5.0.0/../../x" << good << "" << 200 << ""
                                            << L10n::error_model_update_server();
        QTest::newRow("file address") << "5.0.0" << good << "" << 200 << "file:///etc/passwd"
                                      << L10n::error_model_update_insecure_address();
        // The other rows download over the loopback, so what is refused here is an unencrypted
        // address on another host.
        QTest::newRow("plain http elsewhere") << "5.0.0" << good << "" << 200 << "http://example.org/m.zip"
                                              << L10n::error_model_update_insecure_address();
        // The release is fine; the test body recognizes this row by its name and blocks the record
        // on disk.
        QTest::newRow("record not writable") << "5.0.0" << good << "" << 200 << ""
                                             << L10n::error_model_update_record_not_written();
    }
    void failureKeepsTheOldModel()
    {
        QFETCH(QString, version);
        QFETCH(QByteArray, file);
        QFETCH(QString, hash);
        QFETCH(int, status);
        QFETCH(QString, address);
        QFETCH(QString, cause);
        // Tied to the row's name: if the two stop matching, nothing blocks the record and the good
        // release would install.
        const bool recordBlocked = QByteArray(QTest::currentDataTag()) == "record not writable";

        QByteArray oldRecord;
        if (recordBlocked) {
            // The record's place is taken, so it cannot be written; the old model has none.
            writeFixedModel(modelsDir() + u"/NorraClassifier_v4.9.0.mlmodelc"_qs, oldWinner);
            // A folder in the record's place makes writing a file of that name fail.
            QDir().mkpath(modelsDir() + u"/installed_model.json"_qs);
        } else {
            oldRecord = installOldModel();
        }
        Backend backend;
        // Comes before the hash changes below, since it rebuilds the row and would undo them.
        backend.setRelease(version, file);
        if (hash == u"-")
            backend.row.remove(u"file_hash"_qs);
        else if (!hash.isEmpty())
            backend.row.insert(u"file_hash"_qs, hash);
        backend.fileStatus = status;
        backend.downloadURL = address;

        Store store;
        SmartCategorizationService service(store.container->mainContext(), &backend.client);
        QVERIFY(waitFor(service.initializeML()));
        const auto versionBefore = service.mlModelVersion();
        // In the blocked case there is no readable record, so the built-in model is used even
        // though the 4.9.0 folder is on disk.
        QCOMPARE(versionBefore, recordBlocked ? std::optional(ModelVersion::bundled) : std::optional(ModelVersion(4, 9, 0)));
        const QStringList treeBefore = dataTree();

        // Whether an update was found is not checked, because some rows, such as the two-part
        // version, are not updates at all. The download must still end in downloadFailed for them.
        QVERIFY(waitFor(service.checkForModelUpdates()));
        auto done = service.downloadModelUpdate();
        QVERIFY(waitFor(done));
        QVERIFY(!done.result());
        const auto error = service.modelUpdateService().lastError();
        QVERIFY(error);
        QCOMPARE(error->kind(), ModelUpdateError::Kind::downloadFailed);
        QVERIFY2(error->errorDescription().contains(cause), qPrintable(error->errorDescription()));
        // Formatting the message with an empty cause gives its fixed beginning, so this holds in
        // any language that puts the cause last.
        QVERIFY(error->errorDescription().startsWith(L10n::error_model_update_download_failed(QString())));
        QVERIFY(!service.modelUpdateService().isDownloading());

        // Nothing landed outside the models folder, and the old model is still the one in use.
        for (const QString &item : dataTree())
            QVERIFY2(item.startsWith(u"MLModels"_qs) || treeBefore.contains(item), qPrintable(item));
        QVERIFY(!QFile::exists(u"/tmp/tillwise-evil.txt"_qs));
        QVERIFY(!QFile::exists(dataDirectory() + u"/evil.txt"_qs));
        QVERIFY(QFileInfo(modelsDir() + u"/NorraClassifier_v4.9.0.mlmodelc/weights.bin"_qs).isFile());
        // Holds for the blocked record too: a model whose record cannot be written must not stay
        // behind.
        QVERIFY(!QFile::exists(modelsDir() + u"/NorraClassifier_v5.0.0.mlmodelc"_qs));
        if (!recordBlocked)
            QCOMPARE(readFile(modelsDir() + u"/installed_model.json"_qs), oldRecord);
        QCOMPARE(service.mlModelVersion(), versionBefore);
        // A new service reads the disk afresh, so this shows that the old install survives a
        // restart and not just in memory.
        ModelUpdateService reopened(&backend.client, ModelVersion(1, 0, 0));
        if (!recordBlocked)
            QCOMPARE(reopened.downloadedModelPath(), std::optional(modelsDir() + u"/NorraClassifier_v4.9.0.mlmodelc"_qs));
    }

    // Covers the two calls that must not start a download: one before any check has found a
    // release, and one while another download is running.
    void downloadWithoutReleaseOrWhileRunning()
    {
        Backend backend;
        ModelUpdateService service(&backend.client, ModelVersion(1, 0, 0));
        auto none = service.downloadUpdate();
        QVERIFY(waitFor(none));
        QVERIFY(!none.result());
        QCOMPARE(service.lastError()->kind(), ModelUpdateError::Kind::noUpdateAvailable);

        QVERIFY(waitFor(service.checkForUpdates()));
        auto first = service.downloadUpdate();
        auto second = service.downloadUpdate();
        // Checked before anything waits, so the refusal has to come at once. The first download
        // must still finish successfully afterwards.
        QVERIFY(second.isFinished());
        QVERIFY(!second.result());
        QVERIFY(waitFor(first));
        QVERIFY(first.result());
    }
};

// Sockets and futures need a core application's event loop but no GUI. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestModelUpdateService)
#include "tst_ModelUpdateService.moc"
