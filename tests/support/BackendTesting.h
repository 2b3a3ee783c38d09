#pragma once

#include "LoopbackHttpServer.h"

#include "backend/AuthSessionStore.h"
#include "backend/BackendSession.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QStringList>
#include <QTimeZone>
#include <QUuid>

#include <functional>
#include <optional>

// Every log line of every category while it lives, for checks that a secret never
// reaches the log.
class EveryLogLine
{
public:
    EveryLogLine() { s_current = this; m_previous = qInstallMessageHandler(&EveryLogLine::handle); }
    ~EveryLogLine() { qInstallMessageHandler(m_previous); s_current = nullptr; }
    EveryLogLine(const EveryLogLine &) = delete;
    EveryLogLine &operator=(const EveryLogLine &) = delete;
    const QStringList &lines() const { return m_lines; }
    // The first line that contains `secret`, or none.
    std::optional<QString> lineWith(const QString &secret) const
    {
        for (const QString &line : m_lines) {
            if (!secret.isEmpty() && line.contains(secret))
                return line;
        }
        return std::nullopt;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (s_current)
            s_current->m_lines.append(QString::fromLatin1(context.category ? context.category : "") + u": "_qs + message);
        if (s_current && s_current->m_previous)
            s_current->m_previous(type, context, message);
    }
    inline static EveryLogLine *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};

// A stored session record for `user` with `accessToken`, valid until `expiresAt`.
QByteArray sessionRecord(const QUuid &user, const QString &accessToken,
                         const QDateTime &expiresAt = QDateTime::currentDateTimeUtc().addSecs(3600),
                         const QString &refreshToken = QStringLiteral("refresh-token"));

// A session store that holds a session exactly while `*signedIn` is true.
class SwitchedSessionStore final : public AuthSessionStore
{
public:
    SwitchedSessionStore(const bool &signedIn, QUuid user, QString accessToken)
        : m_signedIn(signedIn), m_record(sessionRecord(user, accessToken, QDateTime(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC)))
    {
    }
    QFuture<SecretResult> store(const QString &, const QByteArray &) override { return readyFuture(SecretResult::done()); }
    QFuture<SecretResult> retrieve(const QString &) override
    {
        return readyFuture(m_signedIn ? SecretResult::done(m_record) : SecretResult::missing());
    }
    QFuture<SecretResult> remove(const QString &) override { return readyFuture(SecretResult::done()); }

private:
    const bool &m_signedIn;
    QByteArray m_record;
};

// A hosted backend of our own on 127.0.0.1 that checks what the real one checks: the
// "apikey" header on every request, a user's access token where one is needed, and that a
// contribution's "user_id" is the token's subject (403 otherwise). It issues and rotates
// tokens (a spent refresh token is refused), keeps table rows, runs edge functions and
// serves stored objects. A fault can be planned per route for the next answer(s).
class FakeSupabaseBackend
{
public:
    static constexpr const char *anonKey = "anon-key-for-tests";

    struct User
    {
        QUuid id;
        QString email;
    };
    enum class Route { idToken, refresh, user, logout, restGet, restPost, functions, storage };

    FakeSupabaseBackend();

    QUrl url() const { return m_server.url(); }
    LoopbackHttpServer &server() { return m_server; }
    const QList<LoopbackHttpServer::Request> &requests() const { return m_server.requests(); }
    int requestsTo(Route route) const;

    // An Apple ID token the backend accepts for `user` with the nonce whose SHA-256 it carries.
    void acceptIdToken(const QString &idToken, const User &user, const QString &nonceDigest);
    // Seconds that issued access tokens live.
    int accessTokenLifetime = 3600;
    // Issues a session for `user` directly; answers the record as the client stores it.
    QByteArray issueSession(const User &user, int lifetimeSeconds);
    bool isValidAccessToken(const QString &token) const { return m_accessTokens.contains(token); }

    QJsonArray rows(const QString &table) const { return m_tables.value(table); }
    void setRows(const QString &table, const QJsonArray &rows) { m_tables.insert(table, rows); }
    void setFunction(const QString &name, std::function<LoopbackHttpServer::Response(const QUuid &user, const QByteArray &body)> handler)
    {
        m_functions.insert(name, std::move(handler));
    }
    void setObject(const QString &bucket, const QString &path, const QByteArray &bytes) { m_objects.insert(bucket + u'/' + path, bytes); }
    bool userExists(const QUuid &id) const;

    // The next `count` answers on `route` are `response` instead of the real ones.
    void fail(Route route, LoopbackHttpServer::Response response, int count = 1);
    // The next answer on `route` is the real one, `milliseconds` late.
    void delayNext(Route route, int milliseconds) { m_delays.insert(int(route), milliseconds); }

private:
    LoopbackHttpServer::Response answer(const LoopbackHttpServer::Request &request);
    LoopbackHttpServer::Response realAnswer(const LoopbackHttpServer::Request &request);
    LoopbackHttpServer::Response issue(const User &user);
    std::optional<User> bearerUser(const LoopbackHttpServer::Request &request) const;
    static Route routeOf(const LoopbackHttpServer::Request &request);

    LoopbackHttpServer m_server;
    struct IdToken
    {
        User user;
        QString nonceDigest;
    };
    QHash<QString, IdToken> m_idTokens;
    QHash<QString, User> m_accessTokens;
    QHash<QString, User> m_refreshTokens;
    QList<User> m_users;
    QHash<QString, QJsonArray> m_tables;
    QHash<QString, std::function<LoopbackHttpServer::Response(const QUuid &, const QByteArray &)>> m_functions;
    QHash<QString, QByteArray> m_objects;
    QHash<int, QList<LoopbackHttpServer::Response>> m_faults;
    QHash<int, int> m_delays;
    int m_issued = 0;
};
