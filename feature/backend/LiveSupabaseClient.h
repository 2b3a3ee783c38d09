#pragma once

#include "backend/BackendSession.h"
#include "backend/SupabaseClientProviding.h"

#include <QObject>
#include <QPromise>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <memory>

class AuthSessionStore;
class SecretStore;
class QNetworkAccessManager;
class QTemporaryDir;

// The hosted-backend client over QNetworkAccessManager: token auth (ID-token sign-in,
// refresh, sign-out), PostgREST table reads and inserts, edge functions and the
// authenticated object download. Every request carries the anonymous key as "apikey"
// and as bearer the signed-in user's access token (the anonymous key when nobody is
// signed in). The session lives in the session store under sessionKey() and is read
// afresh for every call; concurrent readers share one read and one refresh, so a
// rotating refresh token is spent once. The project address must be https (plain http
// only on the loopback); an unusable address or key fails every call with "not
// configured". Redirects never leave the project's origin; an answer is capped at
// maximumAnswerBytes. Tokens are never logged. Main thread only.
class LiveSupabaseClient final : public QObject, public SupabaseClientProviding
{
    Q_OBJECT

public:
    static constexpr qint64 maximumAnswerBytes = 16 * 1024 * 1024;
    static constexpr qint64 maximumDownloadBytes = 512 * 1024 * 1024;

    // No store: an in-memory one.
    LiveSupabaseClient(QUrl projectURL, QString anonKey, std::shared_ptr<AuthSessionStore> sessions = {},
                       QObject *parent = nullptr);
    ~LiveSupabaseClient() override;

    // The process-wide client, built on first use from BackendConfig::fromEnvironment():
    // the session in the secret service, or in memory under "-ScreenshotDemo".
    static LiveSupabaseClient &shared();

    QFuture<std::optional<QUuid>> currentUserId() override;
    QFuture<bool> isAuthenticated() override;
    QFuture<BackendResult<AuthResult>> signInWithIdToken(const QString &idToken, const QString &nonce) override;
    QFuture<BackendResult<BackendDone>> signOut() override;
    QFuture<bool> restoreSession() override;
    QFuture<BackendResult<BackendDone>> deleteAccount() override;
    QFuture<BackendResult<QJsonArray>> select(const QString &from, const QMap<QString, QString> &query) override;
    QFuture<BackendResult<BackendDone>> insert(const QString &into, const QJsonArray &rows) override;
    QFuture<BackendResult<QByteArray>> invokeFunction(const QString &name, const std::optional<QByteArray> &body,
                                                      const QByteArray &contentType = "application/json") override;
    QFuture<BackendResult<QString>> downloadFile(const QString &bucket, const QString &path) override;

    // The stored session, refreshed when its access token expired; none when nothing is
    // stored or the refresh failed (a refused refresh token also removes the record).
    QFuture<std::optional<BackendSession>> currentSession();
    // Moves a session of an earlier build from `legacy` into this client's store (see
    // SessionStorageMigration). Linux builds have no legacy store: none given, it only
    // logs that there is nothing to migrate. Nothing at all under "-ScreenshotDemo" or
    // without a configured backend.
    QFuture<bool> migrateLegacySessionIfNeeded(const QStringList &launchArguments, AuthSessionStore *legacy = nullptr);
    // The session store for a run with these launch arguments: in memory under
    // "-ScreenshotDemo", else the user's secret service.
    static std::shared_ptr<AuthSessionStore> sessionStoreFor(const QStringList &launchArguments, SecretStore &secrets);

    AuthSessionStore &sessionStorage() const { return *m_sessions; }
    QString sessionKey() const { return m_sessionKey; }
    void setTransferTimeout(int milliseconds);

    // The query items of a table read: select=*, the filters in key order, order
    // (column.asc|desc.nullslast), limit.
    static QUrlQuery tableQuery(const QMap<QString, QString> &query);
    // The items percent-encoded for the wire; unlike QUrlQuery, "+" too (a server reads
    // a raw "+" as a space).
    static QString encodedQuery(const QUrlQuery &items);
    // "sb-" + the first label of the host + "-auth-token".
    static QString sessionStorageKey(const QUrl &url);
    // https, or http to a loopback host.
    static bool isAllowedAddress(const QUrl &url);
    // A name to write into the download folder: [A-Za-z0-9._-]{1,100}, not starting with ".".
    static bool isSafeFileName(const QString &name);

private:
    struct Request;
    QFuture<BackendResult<QByteArray>> send(const Request &request);
    // Sends with the user's access token when a session exists.
    QFuture<BackendResult<QByteArray>> sendAsUser(Request request);
    QFuture<std::optional<BackendSession>> readSession();
    QFuture<std::optional<BackendSession>> refresh(const BackendSession &session);
    QFuture<BackendResult<AuthResult>> keepSession(const BackendResult<QByteArray> &answer);
    QUrl endpoint(const QString &path) const;
    bool isConfigured() const;
    // Whether `stored` is the session that a sign-out could not remove.
    bool isSignedOut(const QByteArray &stored) const;

    QUrl m_projectURL;
    QString m_anonKey;
    std::shared_ptr<AuthSessionStore> m_sessions;
    QString m_sessionKey;
    QNetworkAccessManager *m_network;
    QList<std::shared_ptr<QPromise<std::optional<BackendSession>>>> m_sessionWaiters;
    std::unique_ptr<QTemporaryDir> m_downloads;
};
