/*
 * Answers a client's HTTP requests from in-memory maps, so tests can exercise sign-in, tables,
 * functions and stored objects. The server hands each request to answer, which checks the API key,
 * then serves a planned fault if one waits, and otherwise calls realAnswer. Both sign-in routes
 * end in issue, which fills the token maps that bearerUser and logout later work on. Tests
 * register ID tokens, tables, functions and objects before the client asks for them.
 */
#include "BackendTesting.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QUrlQuery>

QByteArray sessionRecord(const QUuid &user, const QString &accessToken, const QDateTime &expiresAt,
                         const QString &refreshToken)
{
    BackendSession session;
    session.accessToken = accessToken;
    session.refreshToken = refreshToken;
    session.expiresAt = expiresAt.toUTC();
    session.userId = user;
    return session.encode();
}

namespace {

using Response = LoopbackHttpServer::Response;

Response json(int status, const QJsonValue &value)
{
    // A value that is neither array nor object is sent as an empty object, because toObject yields
    // one.
    const QByteArray body = value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                            : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    return Response{status, body};
}

Response error(int status, const char *code)
{
    return json(status, QJsonObject{{u"error"_qs, QString::fromLatin1(code)}});
}

} // namespace

// The handler captures this, so the object must stay at the same address while its server can
// receive requests.
FakeSupabaseBackend::FakeSupabaseBackend()
    : m_server([this](const LoopbackHttpServer::Request &request) { return answer(request); })
{
}

FakeSupabaseBackend::Route FakeSupabaseBackend::routeOf(const LoopbackHttpServer::Request &request)
{
    const QByteArray path = request.path();
    // A token request without the id_token grant in its query counts as a refresh.
    if (path == "/auth/v1/token")
        return request.query().contains("grant_type=id_token") ? Route::idToken : Route::refresh;
    if (path == "/auth/v1/user")
        return Route::user;
    if (path == "/auth/v1/logout")
        return Route::logout;
    // Methods other than GET under this prefix, PATCH and DELETE included, are treated as posts.
    if (path.startsWith("/rest/v1/"))
        return request.method == "GET" ? Route::restGet : Route::restPost;
    if (path.startsWith("/functions/v1/"))
        return Route::functions;
    // Unrecognised paths land here too, so they count as storage requests and take storage faults.
    return Route::storage;
}

int FakeSupabaseBackend::requestsTo(Route route) const
{
    int count = 0;
    for (const auto &request : m_server.requests())
        count += routeOf(request) == route ? 1 : 0;
    return count;
}

void FakeSupabaseBackend::acceptIdToken(const QString &idToken, const User &user, const QString &nonceDigest)
{
    // The entry is not used up by a sign-in, and registering the same token again replaces its
    // user and digest.
    m_idTokens.insert(idToken, {user, nonceDigest});
}

bool FakeSupabaseBackend::userExists(const QUuid &id) const
{
    return std::any_of(m_users.cbegin(), m_users.cend(), [&id](const User &user) { return user.id == id; });
}

void FakeSupabaseBackend::fail(Route route, Response response, int count)
{
    // Faults queue behind those already planned for the route. After a count of 2, the third
    // answer is a real one again; a count of 0 plans nothing.
    for (int i = 0; i < count; ++i)
        m_faults[int(route)].append(response);
}

Response FakeSupabaseBackend::issue(const User &user)
{
    // Signing in adds an unknown user, so an account that was deleted exists again after its next
    // issue.
    if (!userExists(user.id))
        m_users.append(user);
    // The running number makes tokens easy to tell apart in a failed test: the first pair starts
    // with access-1 and refresh-1.
    ++m_issued;
    const QString access = QStringLiteral("access-%1-%2").arg(m_issued).arg(QUuid::createUuid().toString(QUuid::Id128));
    const QString refresh = QStringLiteral("refresh-%1-%2").arg(m_issued).arg(QUuid::createUuid().toString(QUuid::Id128));
    m_accessTokens.insert(access, user);
    m_refreshTokens.insert(refresh, user);
    return json(200, QJsonObject{{u"access_token"_qs, access},
                                 {u"token_type"_qs, u"bearer"_qs},
                                 {u"expires_in"_qs, accessTokenLifetime},
                                 {u"refresh_token"_qs, refresh},
                                 {u"user"_qs, QJsonObject{{u"id"_qs, user.id.toString(QUuid::WithoutBraces)},
                                                          {u"email"_qs, user.email}}}});
}

QByteArray FakeSupabaseBackend::issueSession(const User &user, int lifetimeSeconds)
{
    // issue reads the lifetime from the member, so it is swapped for this one call and put back
    // for later sign-ins.
    const int previous = accessTokenLifetime;
    accessTokenLifetime = lifetimeSeconds;
    const Response response = issue(user);
    accessTokenLifetime = previous;
    // Decoding with the current time goes through the client's own session code, so the record has
    // the form the client stores. The decode must succeed, as its result is dereferenced
    // unchecked.
    return BackendSession::decode(response.body, QDateTime::currentDateTimeUtc())->encode();
}

std::optional<FakeSupabaseBackend::User> FakeSupabaseBackend::bearerUser(const LoopbackHttpServer::Request &request) const
{
    const QByteArray header = request.headers.value("authorization");
    if (!header.startsWith("Bearer "))
        return std::nullopt;
    const QString token = QString::fromUtf8(header.mid(7));
    // A token is valid as long as it is in the map. No expiry is checked here; the lifetime
    // reaches the client only as expires_in.
    const auto it = m_accessTokens.constFind(token);
    return it == m_accessTokens.cend() ? std::nullopt : std::optional<User>(*it);
}

Response FakeSupabaseBackend::answer(const LoopbackHttpServer::Request &request)
{
    // This comes before the faults, so a request with a wrong key does not use up a planned one.
    if (request.headers.value("apikey") != anonKey)
        return error(401, "no_api_key");
    const Route route = routeOf(request);
    // A fault returns before the delay is taken, so a delay planned for the same route waits for
    // the next real answer.
    if (auto &faults = m_faults[int(route)]; !faults.isEmpty())
        return faults.takeFirst();
    Response response = realAnswer(request);
    // take removes the delay, so it applies once, and gives 0 when none is planned. It also
    // overwrites a delay set by a function handler.
    response.delayMs = m_delays.take(int(route));
    return response;
}

Response FakeSupabaseBackend::realAnswer(const LoopbackHttpServer::Request &request)
{
    const Route route = routeOf(request);
    // A body that is not a JSON object reads as an empty one, so its fields come out as empty
    // strings and fail the lookups below.
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const std::optional<User> user = bearerUser(request);

    switch (route) {
    case Route::idToken: {
        const auto it = m_idTokens.constFind(body.value(u"id_token").toString());
        if (body.value(u"provider").toString() != u"apple" || it == m_idTokens.cend())
            return error(400, "invalid_id_token");
        // The client sends the plain nonce, and its hash is compared as lowercase hex, so the
        // registered digest must be written that way.
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(body.value(u"nonce").toString().toUtf8(), QCryptographicHash::Sha256).toHex());
        if (digest != it->nonceDigest)
            return error(400, "nonce_mismatch");
        return issue(it->user);
    }
    case Route::refresh: {
        // Rotation: a refresh token serves once.
        const QString token = body.value(u"refresh_token").toString();
        if (!m_refreshTokens.contains(token))
            return error(400, "invalid_grant");
        // take removes the spent token before issue adds the new pair. Access tokens issued
        // earlier stay valid.
        return issue(m_refreshTokens.take(token));
    }
    case Route::user:
        if (!user)
            return error(401, "bad_jwt");
        return json(200, QJsonObject{{u"id"_qs, user->id.toString(QUuid::WithoutBraces)}, {u"email"_qs, user->email}});
    case Route::logout:
        if (!user)
            return error(401, "bad_jwt");
        // Global scope: every token of the user ends.
        for (auto *tokens : {&m_accessTokens, &m_refreshTokens}) {
            // erase returns the following iterator, so the loop header must not advance it as
            // well.
            for (auto it = tokens->begin(); it != tokens->end();)
                it = it->id == user->id ? tokens->erase(it) : std::next(it);
        }
        return Response{204, {}};
    case Route::restGet: {
        // 9 is the length of "/rest/v1/", so "/rest/v1/rules" gives "rules".
        const QString table = QString::fromUtf8(request.path().mid(9));
        // A table set to an empty array exists and answers an empty list; only a table that was
        // never set or posted to gives 404.
        if (!m_tables.contains(table))
            return error(404, "no_table");
        // Equality filters narrow the rows; the rest is left to the test.
        QJsonArray out;
        const QUrlQuery query(QString::fromUtf8(request.query()));
        for (const QJsonValue &row : m_tables.value(table)) {
            bool keep = true;
            for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
                // Values are compared as text, so eq.5 matches the number 5. Several filters must
                // all match, while a filter on a column the row lacks is ignored.
                if (value.startsWith(u"eq.") && row.toObject().contains(key))
                    keep = keep && row.toObject().value(key).toVariant().toString() == value.mid(3);
            }
            if (keep)
                out.append(row);
        }
        return json(200, out);
    }
    case Route::restPost: {
        const QString table = QString::fromUtf8(request.path().mid(9));
        if (!user)
            return error(401, "bad_jwt");
        const QJsonDocument document = QJsonDocument::fromJson(request.body);
        // A single object becomes a batch of one, so both forms share the code below.
        const QJsonArray rows = document.isArray() ? document.array() : QJsonArray{document.object()};
        // All rows are checked before any is stored, so one row of another user rejects the whole
        // batch. A missing user_id parses to a null id, which is refused for a user with a real
        // one.
        for (const QJsonValue &row : rows) {
            // The row-level rule of the contributions table: user_id = auth.uid().
            if (table == u"contributions"
                && QUuid(row.toObject().value(u"user_id").toString()) != user->id)
                return error(403, "row_level_security");
        }
        // The array is a copy, so it has to be inserted again after the append. An unknown table
        // starts empty and is thereby created.
        QJsonArray stored = m_tables.value(table);
        for (const QJsonValue &row : rows)
            stored.append(row);
        m_tables.insert(table, stored);
        return Response{201, {}};
    }
    case Route::functions: {
        const QString name = QString::fromUtf8(request.path().mid(14));
        // Handled before the registered functions, so a handler set under this name is not called.
        if (name == u"delete-account") {
            if (!user)
                return error(401, "bad_jwt");
            m_users.removeIf([&user](const User &u) { return u.id == user->id; });
            return json(200, QJsonObject{{u"deleted"_qs, true}});
        }
        if (!m_functions.contains(name))
            return error(404, "no_function");
        // Without a valid token the handler gets a null id and decides itself whether to refuse.
        return m_functions.value(name)(user ? user->id : QUuid(), request.body);
    }
    case Route::storage: {
        if (!user)
            return error(401, "bad_jwt");
        const QByteArray prefix = "/storage/v1/object/authenticated/";
        if (!request.path().startsWith(prefix))
            return error(404, "not_found");
        // Decoding gives the key in the form setObject builds: "models/a%20b" finds path "a b" in
        // bucket "models".
        const QString key = QUrl::fromPercentEncoding(request.path().mid(prefix.size()));
        if (!m_objects.contains(key))
            return error(404, "not_found");
        return Response{200, m_objects.value(key), "application/octet-stream"};
    }
    }
    return error(404, "not_found");
}
