/*
 * Finds a newer classifier on the backend, downloads it and swaps it into the models folder.
 * checkForUpdates() stores the newest release in m_latestManifest, without which downloadUpdate()
 * refuses to start. A download passes through requestDownloadAddress(), downloadArchive() and
 * finishDownload(), which share one Run; a failing step hands it to fail(), which records the
 * error and answers the promise with false. Checks and downloads must be started on the object's
 * own thread, where the replies are handled too. The installed model counts only through its
 * record file, which is written after the model is in place.
 */
#include "categorization/ModelUpdateService.h"

#include "backend/LiveSupabaseClient.h"
#include "backend/SupabaseClientProviding.h"
#include "categorization/NorraClassifier.h"
#include "core/Clock.h"
#include "core/DataDirectory.h"
#include "localization/L10n.h"
#include "platform/CompiledModel.h"
#include "platform/ModelCompiler.h"
#include "platform/ZipExtractor.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QSaveFile>
#include <QThread>

#include <memory>

namespace {

// All of these lie in the models folder, so moving a model between them and its final name is a
// rename within one folder tree. None ends in ".mlmodelc", which keeps removeOldModels() away from
// them.
const QString recordFile = QStringLiteral("installed_model.json");
const QString downloadFile = QStringLiteral("model_download.zip");
const QString extractionFolder = QStringLiteral("temp_unzip");
const QString previousFolder = QStringLiteral("temp_previous");

// An already finished future, so that early exits can return the same type as a real download.
template<typename T>
QFuture<T> ready(T value)
{
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}

QFuture<void> readyVoid()
{
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

// A link is removed as a link: removeRecursively() on a link to a folder would empty the folder it
// points to. The second isSymLink() test catches links whose target is gone, for which exists() is
// false. A missing path is no error.
void removeItem(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else if (info.exists() || info.isSymLink())
        QFile::remove(path);
}

} // namespace

// One downloadUpdate() run: the release it installs and what the stream has seen.
struct ModelUpdateService::Run
{
    // Must be answered exactly once, either by fail() or at the end of a successful
    // finishDownload().
    QPromise<bool> promise;
    ModelManifest release;
    std::unique_ptr<QSaveFile> file;
    // Fed with each chunk as it is written, so the archive need not be read again to check it.
    QCryptographicHash hash{QCryptographicHash::Sha256};
    // Counts the bytes that really arrived, since the announced length can be absent.
    qint64 received = 0;
    // This flag and the next tell the finished handler why the transfer was aborted; the reply
    // itself would only report a cancelled operation.
    bool tooLarge = false;
    bool writeFailed = false;
};

ModelUpdateService::ModelUpdateService(SupabaseClientProviding *client, std::optional<ModelVersion> appVersion,
                                       QObject *parent)
    : QObject(parent), m_client(client), m_network(new QNetworkAccessManager(this)), m_appVersion(appVersion)
{
    // Only the first address is checked before the download, so redirects may not lead to another
    // origin.
    m_network->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    m_network->setTransferTimeout(transferTimeoutMilliseconds);
    // The folder and its backup tag are made when a download first needs them: a run that
    // never downloads (the demo mode) writes nothing.
    loadInstalledModel();
}

ModelUpdateService::~ModelUpdateService()
{
    if (m_downloadTask)
        m_downloadTask->abort();
}

// None when the version text cannot be read; isUpdate() then offers nothing.
std::optional<ModelVersion> ModelUpdateService::bundleAppVersion()
{
    return ModelVersion::fromString(QStringLiteral(TILLWISE_VERSION));
}

// A client given to the constructor is used but not owned; without one the shared live client
// serves.
SupabaseClientProviding &ModelUpdateService::client()
{
    return m_client ? *m_client : LiveSupabaseClient::shared();
}

// Equal values emit nothing. Slots on the same thread normally run before this returns, so between
// two assignments they see the first change without the second; the order of the calls matters to
// listeners.
template<typename T>
void ModelUpdateService::assign(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT changed();
}

QString ModelUpdateService::modelsDirectory() const
{
    return dataDirectory() + QStringLiteral("/MLModels");
}

// Can be called before each download: existing parts are left alone. A tag that cannot be written
// is ignored, as the download does not depend on it.
void ModelUpdateService::prepareDirectory()
{
    if (!QFileInfo::exists(modelsDirectory()))
        QDir().mkpath(modelsDirectory());
    // Backup tools skip a folder that holds a cache directory tag.
    const QString tag = QDir(modelsDirectory()).filePath(QStringLiteral("CACHEDIR.TAG"));
    if (QFileInfo::exists(tag))
        return;
    QSaveFile file(tag);
    if (file.open(QIODevice::WriteOnly)) {
        // The signature line has to stand unchanged at the very start, or tools do not recognise
        // the tag; the text after it is free.
        file.write("Signature: 8a477f597d28d172789f06886806bc55\n"
                   "# Downloaded classifier models of Tillwise; they are downloaded again when missing.\n");
        (void)file.commit();
    }
}

// Restores the installed model from its record. A record that cannot be opened or parsed is left
// on disk and ignored; one that parses but has an unfitting name or no model folder is deleted.
// The field is set directly, so changed() is not emitted.
void ModelUpdateService::loadInstalledModel()
{
    const QDir dir(modelsDirectory());
    const QString path = dir.filePath(recordFile);
    m_installedModel.reset();
    if (!QFileInfo::exists(path))
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // At most 64 KiB are read, so an oversized file cannot fill the memory.
    const auto record = InstalledModelInfo::fromJson(file.read(64 * 1024));
    file.close();
    if (!record)
        return;
    // The stored name is trusted only in the one form an install gives it.
    const bool nameFits = ModelVersion::isStrictVersionText(record->version)
                          && record->modelPath == InstalledModelInfo::folderName(record->version);
    if (nameFits && QFileInfo::exists(dir.filePath(record->modelPath))) {
        m_installedModel = record;
        return;
    }
    QFile::remove(path);
}

// Strictly newer than the built-in model: with 1.3.0 downloaded and 1.2.0 built in this is true,
// but once the application itself brings 1.3.0 the built-in model is preferred.
bool ModelUpdateService::hasDownloadedModel() const
{
    if (!m_installedModel)
        return false;
    const auto version = m_installedModel->modelVersion();
    return version && *version > ModelVersion::bundled;
}

std::optional<QString> ModelUpdateService::downloadedModelPath() const
{
    if (!hasDownloadedModel())
        return std::nullopt;
    return QDir(modelsDirectory()).filePath(m_installedModel->modelPath);
}

// All conditions must hold; an unreadable or unknown version on either side means no update. For
// example, release 1.2.0 with minimum 2.0.0 is an update over 1.1.0 for application 2.0.0, but not
// for 1.9.0.
bool ModelUpdateService::isUpdate(const ModelManifest &release, const ModelVersion &current,
                                  const std::optional<ModelVersion> &appVersion)
{
    if (!ModelVersion::isStrictVersionText(release.latestVersion))
        return false;
    const auto latest = release.version();
    if (!latest || !(current < *latest) || !appVersion)
        return false;
    const auto minimum = ModelVersion::fromString(release.minAppVersion);
    return minimum && *appVersion >= *minimum;
}

void ModelUpdateService::reportInstallationFailure(const QString &cause)
{
    assign(m_lastError, std::optional<ModelUpdateError>(ModelUpdateError::installationFailed(cause)));
}

QFuture<void> ModelUpdateService::checkForUpdates()
{
    Q_ASSERT(QThread::currentThread() == thread());
    // A call during a running check gets a finished future at once; it does not wait for that
    // check.
    if (m_isChecking)
        return readyVoid();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    // The callbacks test this pointer before touching the object, and finish the promise even when
    // the object is gone.
    QPointer<ModelUpdateService> self(this);
    client().isAuthenticated().then(this, [self, promise](bool signedIn) {
        if (!self) {
            promise->finish();
            return;
        }
        // Being signed out is not an error: the offer is withdrawn and the last error stays as it
        // was.
        if (!signedIn) {
            self->assign(self->m_updateAvailable, false);
            promise->finish();
            return;
        }
        self->assign(self->m_isChecking, true);
        self->assign(self->m_lastError, std::optional<ModelUpdateError>());
        // Asks for the newest row of this kind only. If that release needs a newer application, no
        // older one is offered in its place.
        const QMap<QString, QString> query{{QStringLiteral("order"), QStringLiteral("created_at.desc")},
                                           {QStringLiteral("limit"), QStringLiteral("1")},
                                           {QStringLiteral("kind"), QStringLiteral("eq.ios_classifier")}};
        self->client().select(QStringLiteral("model_versions"), query)
            .then(self.data(), [self, promise](const BackendResult<QJsonArray> &rows) {
                if (!self) {
                    promise->finish();
                    return;
                }
                std::optional<ModelUpdateError> failure;
                std::optional<ModelManifest> release;
                // The order matters: the rows may be read only after ok(), and first() only when
                // the list is not empty. A row that is not an object turns into an empty one,
                // fails in fromJson() and is reported as a server error inside a network error.
                if (!rows.ok())
                    failure = ModelUpdateError::networkError(rows.error.description);
                else if (rows.value->isEmpty())
                    failure = ModelUpdateError::noModelOffered();
                else if (!(release = ModelManifest::fromJson(rows.value->first().toObject())))
                    failure = ModelUpdateError::networkError(ModelUpdateError::serverError());
                // On failure the manifest of an earlier check is kept; only the offer is
                // withdrawn.
                if (failure) {
                    self->assign(self->m_lastError, failure);
                    self->assign(self->m_updateAvailable, false);
                } else {
                    self->assign(self->m_latestManifest, release);
                    const auto installed = self->m_installedModel ? self->m_installedModel->modelVersion() : std::nullopt;
                    const ModelVersion current = installed.value_or(ModelVersion::bundled);
                    self->assign(self->m_updateAvailable, isUpdate(*release, current, self->m_appVersion));
                }
                // Lowered last, so listeners that see the check end also see its outcome.
                self->assign(self->m_isChecking, false);
                promise->finish();
            });
    });
    return future;
}

QFuture<bool> ModelUpdateService::downloadUpdate()
{
    Q_ASSERT(QThread::currentThread() == thread());
    // There is nothing to download before a check has stored a release.
    if (!m_latestManifest) {
        assign(m_lastError, std::optional<ModelUpdateError>(ModelUpdateError::noUpdateAvailable()));
        return ready(false);
    }
    // A second call answers false and leaves the running download and its error state alone.
    if (m_isDownloading)
        return ready(false);
    prepareDirectory();
    auto run = std::make_shared<Run>();
    run->promise.start();
    // A copy, because a check that ends during the download may replace m_latestManifest; the hash
    // and version must stay those of the release being fetched.
    run->release = *m_latestManifest;
    QFuture<bool> future = run->promise.future();
    assign(m_isDownloading, true);
    assign(m_downloadProgress, 0.0);
    assign(m_lastError, std::optional<ModelUpdateError>());
    // The version becomes a folder name: only three plain numbers may.
    if (!ModelVersion::isStrictVersionText(run->release.latestVersion)) {
        fail(run, ModelUpdateError::downloadFailed(ModelUpdateError::serverError()));
        return future;
    }
    requestDownloadAddress(run);
    return future;
}

// The single exit for failed runs. Callers return right after it, since the promise may not be
// answered twice. Error texts taken from run->file are built before the call, while the file still
// exists.
void ModelUpdateService::fail(std::shared_ptr<Run> run, const ModelUpdateError &error)
{
    // Discards the partly written data. After a successful commit run->file is already empty and
    // this step is skipped.
    if (run->file)
        run->file->cancelWriting();
    run->file.reset();
    assign(m_lastError, std::optional<ModelUpdateError>(error));
    assign(m_isDownloading, false);
    run->promise.addResult(false);
    run->promise.finish();
}

void ModelUpdateService::requestDownloadAddress(std::shared_ptr<Run> run)
{
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("version"), run->release.latestVersion}}).toJson(QJsonDocument::Compact);
    QPointer<ModelUpdateService> self(this);
    client().invokeFunction(QStringLiteral("model-download"), body, "application/json")
        .then(this, [self, run](const BackendResult<QByteArray> &answer) {
            if (!self) {
                run->promise.addResult(false);
                run->promise.finish();
                return;
            }
            if (!answer.ok()) {
                self->fail(run, ModelUpdateError::downloadFailed(answer.error.description));
                return;
            }
            QJsonParseError parseError{};
            const QJsonDocument document = QJsonDocument::fromJson(*answer.value, &parseError);
            const QJsonValue address = document.object().value(QStringLiteral("download_url"));
            // A document that failed to parse yields an empty object and thus no address, so
            // reading the value before this check does no harm. A null or a number in place of the
            // address is refused as well.
            if (parseError.error != QJsonParseError::NoError || !document.isObject() || !address.isString()) {
                self->fail(run, ModelUpdateError::downloadFailed(ModelUpdateError::serverError()));
                return;
            }
            const QUrl url(address.toString(), QUrl::StrictMode);
            // An address without a scheme, such as "files/model.zip", is relative and cannot be
            // requested on its own.
            if (!url.isValid() || url.isRelative()) {
                self->fail(run, ModelUpdateError::downloadFailed(ModelUpdateError::serverError()));
                return;
            }
            if (!LiveSupabaseClient::isAllowedAddress(url)) {
                self->fail(run, ModelUpdateError::downloadFailed(L10n::error_model_update_insecure_address()));
                return;
            }
            self->downloadArchive(run, url);
        });
}

void ModelUpdateService::downloadArchive(std::shared_ptr<Run> run, const QUrl &url)
{
    const QDir dir(modelsDirectory());
    // Written beside its final name and put in place only when complete.
    run->file = std::make_unique<QSaveFile>(dir.filePath(downloadFile));
    if (!run->file->open(QIODevice::WriteOnly)) {
        fail(run, ModelUpdateError::downloadFailed(run->file->errorString()));
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    QNetworkReply *reply = m_network->get(request);
    m_downloadTask = reply;

    const auto statusIsOk = [reply] {
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    };
    // Stops an oversized file before its body is read, if the server announces the length. Without
    // the header the count in readyRead does the same later.
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, run] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maximumDownloadBytes) {
            run->tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, [reply, run, statusIsOk] {
        // The data is read even when it is then dropped, so that the body of an error answer does
        // not pile up in the reply.
        const QByteArray chunk = reply->readAll();
        // A redirect's or an error page's body is no part of the file.
        if (!statusIsOk() || run->tooLarge || run->writeFailed || !run->file)
            return;
        // Counted before writing, so the file never grows beyond the limit.
        run->received += chunk.size();
        if (run->received > maximumDownloadBytes) {
            run->tooLarge = true;
            reply->abort();
            return;
        }
        run->hash.addData(chunk);
        // A short write, for example on a full disk, ends the transfer; the finished handler then
        // reports the file's own error text.
        if (run->file->write(chunk) != chunk.size()) {
            run->writeFailed = true;
            reply->abort();
        }
    });
    QPointer<ModelUpdateService> self(this);
    // Runs after aborts as well, so the run's own flags are tested first: an abort also sets an
    // error on the reply, which would hide the real reason. Only after them do the redirect,
    // network and status checks apply.
    connect(reply, &QNetworkReply::finished, this, [self, reply, run, statusIsOk] {
        // Deferred, because the reply is still in use in this handler.
        reply->deleteLater();
        if (!self)
            return;
        if (run->tooLarge) {
            self->fail(run, ModelUpdateError::downloadFailed(L10n::error_model_update_too_large()));
            return;
        }
        if (run->writeFailed) {
            self->fail(run, ModelUpdateError::downloadFailed(run->file->errorString()));
            return;
        }
        if (reply->error() == QNetworkReply::InsecureRedirectError
            || reply->error() == QNetworkReply::TooManyRedirectsError) {
            self->fail(run, ModelUpdateError::downloadFailed(L10n::error_model_update_insecure_address()));
            return;
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Status 0 means no HTTP answer arrived, so the network error's text is shown. Any answer
        // other than 200 becomes a server error below.
        if (status == 0 && reply->error() != QNetworkReply::NoError) {
            self->fail(run, ModelUpdateError::downloadFailed(reply->errorString()));
            return;
        }
        if (!statusIsOk()) {
            self->fail(run, ModelUpdateError::downloadFailed(ModelUpdateError::serverError()));
            return;
        }
        // The rest of the body that arrived with the end of the transfer.
        const QByteArray rest = reply->readAll();
        run->received += rest.size();
        if (run->received > maximumDownloadBytes) {
            self->fail(run, ModelUpdateError::downloadFailed(L10n::error_model_update_too_large()));
            return;
        }
        run->hash.addData(rest);
        // commit() gives the file its final name; finishDownload() reads it from there.
        if (run->file->write(rest) != rest.size() || !run->file->commit()) {
            self->fail(run, ModelUpdateError::downloadFailed(run->file->errorString()));
            return;
        }
        run->file.reset();
        self->finishDownload(run);
    });
}

// Verifies, installs and records the downloaded archive. The old model can be restored until the
// record is on disk; only after that are the leftovers deleted.
void ModelUpdateService::finishDownload(std::shared_ptr<Run> run)
{
    const QDir dir(modelsDirectory());
    const QString downloaded = dir.filePath(downloadFile);
    // Without a published hash the archive cannot be verified, so it is not installed.
    if (!run->release.fileHash) {
        fail(run, ModelUpdateError::downloadFailed(ModelUpdateError::serverError()));
        return;
    }
    // toHex() gives lower-case digits, hence the published hash is lowered before comparing. Any
    // difference, including a cut-off transfer, deletes the archive.
    const QString actual = QString::fromLatin1(run->hash.result().toHex());
    if (actual != run->release.fileHash->toLower()) {
        QFile::remove(downloaded);
        fail(run, ModelUpdateError::downloadFailed(ModelUpdateError::hashMismatch(*run->release.fileHash, actual)));
        return;
    }

    // From here on the new model stands under its final name. If the same version was installed
    // before, that copy waits in the previous folder; other versions keep their own folders.
    const auto installed = installModel(downloaded, run->release);
    if (!installed) {
        fail(run, ModelUpdateError::downloadFailed(ModelUpdateError::installationFailed(installed.error().description)));
        return;
    }
    const QString name = installed.value();
    const QString destination = dir.filePath(name);
    const QString previous = dir.filePath(previousFolder);

    InstalledModelInfo record;
    record.version = run->release.latestVersion;
    record.installedAt = Clock::now();
    record.accuracy = run->release.accuracy;
    record.modelPath = name;
    const QByteArray json = record.toJson();
    // QSaveFile replaces the record only on commit, so a failure leaves the old record complete
    // and still matching the restored model.
    QSaveFile file(dir.filePath(recordFile));
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit()) {
        // Without its record the new model would never be used: put the old one back.
        removeItem(destination);
        if (QFileInfo::exists(previous))
            QDir().rename(previous, destination);
        removeItem(dir.filePath(extractionFolder));
        QFile::remove(downloaded);
        fail(run, ModelUpdateError::downloadFailed(L10n::error_model_update_record_not_written()));
        return;
    }
    // The record now names the new model, so the way back is no longer needed.
    removeItem(previous);
    removeItem(dir.filePath(extractionFolder));
    QFile::remove(downloaded);

    assign(m_installedModel, std::optional<InstalledModelInfo>(record));
    assign(m_updateAvailable, false);
    // Other versions go only now, after the record has stopped pointing at them.
    removeOldModels(name);
    // Lowered before the promise is answered, so whoever waits for it finds the download over and
    // can start another.
    assign(m_isDownloading, false);
    run->promise.addResult(true);
    run->promise.finish();
}

// Unpacks or compiles the archive in a staging folder, opens the result as a test and then renames
// it into place. On success the replaced copy, if any, is left in the previous folder for the
// caller to restore or delete.
PlatformResult<QString> ModelUpdateService::installModel(const QString &downloaded, const ModelManifest &release)
{
    const QDir dir(modelsDirectory());
    const QString name = InstalledModelInfo::folderName(release.latestVersion);
    const QString destination = dir.filePath(name);
    const QString staging = dir.filePath(extractionFolder);
    // Clears what an interrupted run may have left, which could otherwise be picked as the
    // candidate.
    removeItem(staging);
    if (!QDir().mkpath(staging))
        return PlatformError{QStringLiteral("cannot create ") + staging};

    QString candidate;
    // The published path decides: "model.mlpackage.zip" goes to the compiler, any other archive
    // must already hold a compiled model. The compiler gets the folder name without its
    // 9-character ".mlmodelc" ending.
    if (release.downloadURL.contains(QStringLiteral(".mlpackage"))) {
        const auto compiled =
            ModelCompiler::compile(downloaded, staging, name.chopped(int(QStringLiteral(".mlmodelc").size())));
        if (!compiled)
            return compiled.error();
        candidate = compiled.value();
    } else {
        if (const auto extracted = ZipExtractor::extract(downloaded, staging); !extracted)
            return extracted.error();
        // Only the top level counts, in name order.
        const QStringList entries =
            QDir(staging).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
        // The first match wins; the suffix is compared with its exact case.
        for (const QString &entry : entries) {
            if (QFileInfo(entry).suffix() == u"mlmodelc") {
                candidate = QDir(staging).filePath(entry);
                break;
            }
        }
        if (candidate.isEmpty())
            return PlatformError{QStringLiteral("No .mlmodelc found in ZIP archive")};
    }

    // Opened before it takes the place of anything.
    const auto opened = CompiledModel::open(candidate, NorraClassifier::expectation());
    if (!opened) {
        removeItem(staging);
        return opened.error();
    }
    const QString previous = dir.filePath(previousFolder);
    // A leftover backup would block the rename below, and could later be restored in place of the
    // right model.
    removeItem(previous);
    if (QFileInfo::exists(destination) && !QDir().rename(destination, previous))
        return PlatformError{QStringLiteral("cannot move ") + destination};
    // If the new model cannot be moved in, the old one goes back to its name, so the existing
    // record stays valid.
    if (!QDir().rename(candidate, destination)) {
        if (QFileInfo::exists(previous))
            QDir().rename(previous, destination);
        return PlatformError{QStringLiteral("cannot move the model to ") + destination};
    }
    return name;
}

// Deletes each top-level ".mlmodelc" entry except the one named, including hidden ones. The name
// must match exactly, so pass the folder name and not a path.
void ModelUpdateService::removeOldModels(const QString &keptName)
{
    const QDir dir(modelsDirectory());
    for (const QFileInfo &entry : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (entry.suffix() == u"mlmodelc" && entry.fileName() != keptName)
            removeItem(entry.filePath());
    }
}

// Aborts the transfer if there is one and returns flag and progress to rest; assign() emits
// nothing for values already there.
void ModelUpdateService::cancelDownload()
{
    if (m_downloadTask)
        m_downloadTask->abort();
    m_downloadTask = nullptr;
    assign(m_isDownloading, false);
    assign(m_downloadProgress, 0.0);
}
