#pragma once

#include "categorization/InstalledModelInfo.h"
#include "categorization/ModelManifest.h"
#include "categorization/ModelUpdateError.h"
#include "categorization/ModelVersion.h"
#include "platform/PlatformResult.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class SupabaseClientProviding;

// Keeps the classifier model current: asks the backend for the newest release, tells
// whether it is newer than the model in use and allowed for this program version, and
// downloads, verifies (SHA-256), installs and records it in the models folder
// (dataDirectory() + "/MLModels", tagged as a cache so that backups skip it).
// A release's version must be three plain numbers before it names a folder; the file
// comes over https only (http only to the loopback), never redirected to another host,
// streamed to disk under a size cap. Extraction refuses entries that could leave the
// folder. The record is written before older models go; a failure at any step leaves
// the previous model and record in place. Main thread only; changed() fires only on a
// real change of the observable state.
class ModelUpdateService : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 maximumDownloadBytes = 100 * 1024 * 1024;
    static constexpr int transferTimeoutMilliseconds = 60000;

    // `client` must outlive the service; none: LiveSupabaseClient::shared().
    ModelUpdateService(SupabaseClientProviding *client, std::optional<ModelVersion> appVersion,
                       QObject *parent = nullptr);
    ~ModelUpdateService() override;

    // The program's own version.
    static std::optional<ModelVersion> bundleAppVersion();

    bool updateAvailable() const { return m_updateAvailable; }
    const std::optional<ModelManifest> &latestManifest() const { return m_latestManifest; }
    const std::optional<InstalledModelInfo> &installedModel() const { return m_installedModel; }
    double downloadProgress() const { return m_downloadProgress; }
    bool isDownloading() const { return m_isDownloading; }
    bool isChecking() const { return m_isChecking; }
    const std::optional<ModelUpdateError> &lastError() const { return m_lastError; }
    const std::optional<ModelVersion> &appVersion() const { return m_appVersion; }

    QString modelsDirectory() const;

    // Never fails; the outcome is in the observable state.
    QFuture<void> checkForUpdates();
    // True when a model was installed; false when a run is going on or on any failure
    // (lastError says why).
    QFuture<bool> downloadUpdate();
    void cancelDownload();

    // A record whose version is above the built-in model's.
    bool hasDownloadedModel() const;
    std::optional<QString> downloadedModelPath() const;

    // Whether `release` is newer than `current` and allowed for `appVersion`.
    static bool isUpdate(const ModelManifest &release, const ModelVersion &current,
                         const std::optional<ModelVersion> &appVersion);

    // Used by the cascade when the classifier cannot use a model that was installed.
    void reportInstallationFailure(const QString &cause);

Q_SIGNALS:
    void changed();

private:
    SupabaseClientProviding &client();
    void prepareDirectory();
    void loadInstalledModel();
    template<typename T>
    void assign(T &field, const T &value);

    struct Run;
    void requestDownloadAddress(std::shared_ptr<Run> run);
    void downloadArchive(std::shared_ptr<Run> run, const QUrl &url);
    void finishDownload(std::shared_ptr<Run> run);
    // Ends the run with `error` as lastError.
    void fail(std::shared_ptr<Run> run, const ModelUpdateError &error);
    PlatformResult<QString> installModel(const QString &downloaded, const ModelManifest &release);
    void removeOldModels(const QString &keptName);

    SupabaseClientProviding *m_client;
    QNetworkAccessManager *m_network;
    bool m_updateAvailable = false;
    std::optional<ModelManifest> m_latestManifest;
    std::optional<InstalledModelInfo> m_installedModel;
    double m_downloadProgress = 0;
    bool m_isDownloading = false;
    bool m_isChecking = false;
    std::optional<ModelUpdateError> m_lastError;
    QPointer<QNetworkReply> m_downloadTask;
    std::optional<ModelVersion> m_appVersion;
};
