#pragma once

#include "backend/SupabaseClientProviding.h"

#include <QObject>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// The hosted-backend client over QNetworkAccessManager: PostgREST table reads and edge
// functions, each request carrying the anonymous key as "apikey" and as bearer the
// signed-in user's access token (the anonymous key when nobody is signed in). The
// session comes from an injected source; without one nobody is signed in. The project
// address must be https (plain http only on the loopback); an unusable address fails
// every call. Redirects never leave the project's origin. Main thread only.
class LiveSupabaseClient final : public QObject, public SupabaseClientProviding
{
    Q_OBJECT

public:
    struct Session
    {
        QUuid userId;
        QString accessToken;  // never logged
    };
    using SessionSource = std::function<std::optional<Session>()>;

    static constexpr int transferTimeoutMilliseconds = 30000;

    LiveSupabaseClient(QUrl projectURL, QString anonKey, SessionSource sessionSource = {}, QObject *parent = nullptr);
    ~LiveSupabaseClient() override;

    // The process-wide client, built on first use from the environment variables
    // TILLWISE_BACKEND_URL and TILLWISE_BACKEND_ANON_KEY, with no session source.
    static LiveSupabaseClient &shared();

    QFuture<bool> isAuthenticated() override;
    QFuture<BackendResult<QJsonArray>> select(const QString &from, const QMap<QString, QString> &query) override;
    QFuture<BackendResult<QByteArray>> invokeFunction(const QString &name, const std::optional<QByteArray> &body,
                                                      const QByteArray &contentType = "application/json") override;

    // The query items of a table read: select=*, the filters in key order, order
    // (column.asc|desc.nullslast), limit.
    static QUrlQuery tableQuery(const QMap<QString, QString> &query);
    // "sb-" + the first label of the host + "-auth-token".
    static QString sessionStorageKey(const QUrl &url);
    // https, or http to a loopback host.
    static bool isAllowedAddress(const QUrl &url);

private:
    QFuture<BackendResult<QByteArray>> send(const QByteArray &method, const QUrl &url, const QByteArray &body,
                                            const QByteArray &contentType);

    QUrl m_projectURL;
    QString m_anonKey;
    SessionSource m_sessionSource;
    QNetworkAccessManager *m_network;
};
