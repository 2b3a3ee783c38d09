/*
 * Drives the backend client over loopback HTTP and checks both ends of an exchange: the result the
 * caller gets and the request the server recorded. The usual test builds a fake backend, puts an
 * issued session into a store under the client's own key, may script a failure on one route, calls
 * the client, and waits for the future before reading its result. Where a restart is acted out,
 * the store outlives the client, and a second client or a direct read shows what was left behind.
 * Filter values are read back by a parser here, so quoting is checked by meaning, not spelling.
 */
#include "backend/LiveSupabaseClient.h"

#include "../support/FutureTesting.h"
#include "../support/BackendTesting.h"
#include "../support/LoopbackHttpServer.h"

#include "backend/AuthSessionStore.h"
#include "backend/BackendErrors.h"
#include "backend/PostgrestFilter.h"
#include "core/SettingsStore.h"
#include "localization/L10n.h"
#include "platform/InMemorySecretStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QUrlQuery>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using QueryMap = QMap<QString, QString>;
// The alias is needed as well as the declaration: a macro would split QMap<QString, QString> at
// its comma. Declaring it lets the map be a test data column.
Q_DECLARE_METATYPE(QueryMap)

namespace {

enum class Fault { unauthorised, serverError, delayed, dropped, badJson, hanging, garbled };

// Lower-case hex digest, for the nonce the fake backend is to expect with an ID token.
QString sha256Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Scripts the answers that the fake backend then gives on the chosen route. The delayed case falls
// out to an empty answer, which routeFaults does not use: a delay is set with delayNext and keeps
// the real answer.
LoopbackHttpServer::Response faultResponse(Fault fault)
{
    switch (fault) {
    case Fault::unauthorised:
        return LoopbackHttpServer::Response{401, R"({"error":"bad_jwt"})"};
    case Fault::serverError:
        return LoopbackHttpServer::Response{500, R"({"error":"boom"})"};
    case Fault::delayed:
        break;
    case Fault::dropped:
        return LoopbackHttpServer::Response{.drop = true};
    case Fault::badJson:
        return LoopbackHttpServer::Response{200, "{not json"};
    case Fault::hanging:
        return LoopbackHttpServer::Response{.hang = true};
    case Fault::garbled:
        // The status is not a number and the length is negative, so no HTTP answer can be read
        // from these bytes.
        return LoopbackHttpServer::Response{.raw = "HTTP/1.1 2x0 ???\r\nContent-Length: -5\r\n\r\n\x01\x02"};
    }
    return {};
}

// How the server reads a filter value: the operator up to the first ".", then for a
// list "(…)" elements split at "," where unquoted, a quoted element with "\" escaping
// the next character; any other operator takes the rest as it stands.
struct ReadFilter
{
    QString op;
    // One value for a plain operator, and one per element in written order for a list. The empty
    // list in.() reads as one empty element.
    QStringList values;
};
std::optional<ReadFilter> readLikeTheServer(const QString &text)
{
    // The first dot ends the operator, so eq.abc.def reads as eq with the value abc.def. No dot,
    // or a dot at the start, leaves no operator and is refused.
    const qsizetype dot = text.indexOf(u'.');
    if (dot <= 0)
        return std::nullopt;
    ReadFilter read{text.left(dot), {}};
    const QString rest = text.mid(dot + 1);
    if (read.op != u"in") {
        read.values = {rest};
        return read;
    }
    if (!rest.startsWith(u'(') || !rest.endsWith(u')'))
        return std::nullopt;
    qsizetype i = 1;
    // Index of the closing parenthesis. The loop runs up to and including it so that an empty last
    // element counts: (a,) takes a at 1, steps over the comma at 2, and at 3, which is end,
    // appends an empty value and stops.
    const qsizetype end = rest.size() - 1;
    while (i <= end) {
        QString element;
        if (i < end && rest[i] == u'"') {
            ++i;
            while (i < end && rest[i] != u'"') {
                // An escape moves past the backslash and takes the next character as text, so \"
                // does not end the element. A backslash right before the closing parenthesis
                // escapes nothing, which keeps i within the list.
                if (rest[i] == u'\\' && i + 1 < end)
                    ++i;
                element += rest[i++];
            }
            if (i >= end)
                return std::nullopt;  // no closing quote
            // Steps over the closing quote. What follows must be a comma or the end, so "a"b is
            // refused below.
            ++i;
        } else {
            while (i < end && rest[i] != u',')
                element += rest[i++];
        }
        read.values.append(element);
        if (i == end)
            break;
        if (rest[i] != u',')
            return std::nullopt;
        ++i;
    }
    return read;
}

} // namespace

// The backend client: how a table query is written, what every request carries, and
// that it refuses to talk to an address it cannot trust.
class TestLiveSupabaseClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a caller's map and the exact query text made from it. select=* comes first,
    // order and limit last, although the map itself hands out its keys in the order kind, limit,
    // order.
    void tableQuery_data()
    {
        QTest::addColumn<QueryMap>("query");
        QTest::addColumn<QString>("expected");
        QTest::newRow("model releases") << QueryMap{{u"order"_qs, u"created_at.desc"_qs}, {u"limit"_qs, u"1"_qs},
                                                    {u"kind"_qs, u"eq.ios_classifier"_qs}}
                                        << "select=*&kind=eq.ios_classifier&order=created_at.desc.nullslast&limit=1";
        QTest::newRow("empty") << QueryMap{} << "select=*";
        QTest::newRow("plain value") << QueryMap{{u"updated_at"_qs, u"2024-01-31"_qs}} << "select=*&updated_at=eq.2024-01-31";
        QTest::newRow("operator kept") << QueryMap{{u"updated_at"_qs, u"gt.2024-01-31T10:00:00Z"_qs}}
                                       << "select=*&updated_at=gt.2024-01-31T10:00:00Z";
        // abc is not an operator the client knows, so the whole text is taken as a value and gets
        // eq. in front. The next two rows follow the same rule: an empty operator and an
        // upper-case one are not recognised either.
        QTest::newRow("unknown operator") << QueryMap{{u"k"_qs, u"abc.def"_qs}} << "select=*&k=eq.abc.def";
        QTest::newRow("leading dot") << QueryMap{{u"k"_qs, u".5"_qs}} << "select=*&k=eq..5";
        QTest::newRow("upper-case operator") << QueryMap{{u"k"_qs, u"EQ.x"_qs}} << "select=*&k=eq.EQ.x";
        QTest::newRow("operator, empty value") << QueryMap{{u"k"_qs, u"eq."_qs}} << "select=*&k=eq.";
        QTest::newRow("column alone ascends") << QueryMap{{u"order"_qs, u"name"_qs}} << "select=*&order=name.asc.nullslast";
        QTest::newRow("DESC ascends") << QueryMap{{u"order"_qs, u"name.DESC"_qs}} << "select=*&order=name.asc.nullslast";
        QTest::newRow("extra piece") << QueryMap{{u"order"_qs, u"name.desc.extra"_qs}} << "select=*&order=name.desc.nullslast";
        // The limit is read as a number and written back, which loses the plus sign. Text that is
        // not a number, a leading blank included, drops the limit, and the query then asks for
        // rows without one.
        QTest::newRow("plus limit") << QueryMap{{u"limit"_qs, u"+5"_qs}} << "select=*&limit=5";
        QTest::newRow("letters limit") << QueryMap{{u"limit"_qs, u"ten"_qs}} << "select=*";
        QTest::newRow("blank limit") << QueryMap{{u"limit"_qs, u" 5"_qs}} << "select=*";
        QTest::newRow("empty limit") << QueryMap{{u"limit"_qs, u""_qs}} << "select=*";
    }
    void tableQuery()
    {
        QFETCH(QueryMap, query);
        QFETCH(QString, expected);
        // Compared fully decoded, so percent-encoding plays no part here;
        // plusInFilterValueIsEncoded looks at the raw bytes.
        QCOMPARE(LiveSupabaseClient::tableQuery(query).query(QUrl::FullyDecoded), expected);
    }

    void storageKeyAndAddresses()
    {
        // The first label of the host names the key: myproject.supabase.co gives
        // sb-myproject-auth-token. A URL without a host leaves that place empty, hence the two
        // hyphens next to each other.
        QCOMPARE(LiveSupabaseClient::sessionStorageKey(QUrl(u"https://myproject.supabase.co"_qs)),
                 u"sb-myproject-auth-token"_qs);
        QCOMPARE(LiveSupabaseClient::sessionStorageKey(QUrl(u"file:///x"_qs)), u"sb--auth-token"_qs);
        QVERIFY(LiveSupabaseClient::isAllowedAddress(QUrl(u"https://example.org/x"_qs)));
        QVERIFY(LiveSupabaseClient::isAllowedAddress(QUrl(u"http://127.0.0.1:8080/x"_qs)));
        QVERIFY(LiveSupabaseClient::isAllowedAddress(QUrl(u"http://[::1]:8080/x"_qs)));
        QVERIFY(!LiveSupabaseClient::isAllowedAddress(QUrl(u"http://example.org/x"_qs)));
        QVERIFY(!LiveSupabaseClient::isAllowedAddress(QUrl(u"file:///etc/passwd"_qs)));
        QVERIFY(!LiveSupabaseClient::isAllowedAddress(QUrl(u"ftp://127.0.0.1/x"_qs)));
        QVERIFY(!LiveSupabaseClient::isAllowedAddress(QUrl()));
    }

    // Follows one client from signed out to signed in. Before, the anonymous key fills both apikey
    // and the bearer token; after, the bearer token is the user's.
    void requestsCarryKeyAndToken()
    {
        LoopbackHttpServer server([](const LoopbackHttpServer::Request &request) {
            if (request.path() == "/rest/v1/model_versions")
                return LoopbackHttpServer::Response{200, R"([{"version":"5.0.0"}])"};
            if (request.path() == "/functions/v1/model-download")
                return LoopbackHttpServer::Response{200, R"({"download_url":"x"})"};
            return LoopbackHttpServer::Response{404, "{}"};
        });
        // The session store follows this variable, so setting it to true further down signs the
        // client in with no request. It is declared before the client because it has to outlive
        // it.
        bool hasSession = false;
        LiveSupabaseClient client(server.url(), u"anon-key"_qs,
                                  std::make_shared<SwitchedSessionStore>(hasSession, QUuid::createUuid(), u"user-token"_qs));

        auto signedIn = client.isAuthenticated();
        QVERIFY(waitFor(signedIn));
        QVERIFY(!signedIn.result());

        const QueryMap query{{u"order"_qs, u"created_at.desc"_qs}, {u"limit"_qs, u"1"_qs},
                             {u"kind"_qs, u"eq.ios_classifier"_qs}};
        auto rows = client.select(u"model_versions"_qs, query);
        QVERIFY(waitFor(rows));
        QVERIFY(rows.result().ok());
        QCOMPARE(rows.result().value->first().toObject().value(u"version"_qs).toString(), u"5.0.0"_qs);
        const LoopbackHttpServer::Request get = server.requests().last();
        QCOMPARE(get.method, QByteArray("GET"));
        QCOMPARE(QUrl::fromPercentEncoding(get.target),
                 u"/rest/v1/model_versions?select=*&kind=eq.ios_classifier&order=created_at.desc.nullslast&limit=1"_qs);
        QCOMPARE(get.headers.value("apikey"), QByteArray("anon-key"));
        QCOMPARE(get.headers.value("authorization"), QByteArray("Bearer anon-key"));

        hasSession = true;
        signedIn = client.isAuthenticated();
        QVERIFY(waitFor(signedIn));
        QVERIFY(signedIn.result());
        auto answer = client.invokeFunction(u"model-download"_qs, QByteArray(R"({"version":"5.0.0"})"));
        QVERIFY(waitFor(answer));
        QVERIFY(answer.result().ok());
        QCOMPARE(*answer.result().value, QByteArray(R"({"download_url":"x"})"));
        const LoopbackHttpServer::Request post = server.requests().last();
        QCOMPARE(post.method, QByteArray("POST"));
        QCOMPARE(post.path(), QByteArray("/functions/v1/model-download"));
        QCOMPARE(post.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(post.headers.value("authorization"), QByteArray("Bearer user-token"));
        QCOMPARE(post.body, QByteArray(R"({"version":"5.0.0"})"));

        // Without a body the request still carries valid JSON, the four characters null, and not
        // an empty body.
        auto noBody = client.invokeFunction(u"model-download"_qs, std::nullopt);
        QVERIFY(waitFor(noBody));
        QCOMPARE(server.requests().last().body, QByteArray("null"));

        // A table the handler does not know falls to its 404, and the status comes through to the
        // caller in httpStatus.
        auto missing = client.select(u"nothing"_qs, {});
        QVERIFY(waitFor(missing));
        QVERIFY(!missing.result().ok());
        QCOMPARE(missing.result().error.httpStatus, 404);
    }

    // Sign-in, the session kept in the store, the user read back, sign-out.
    void signInKeepsSessionAndSignOutEndsIt()
    {
        FakeSupabaseBackend backend;
        auto store = std::make_shared<EphemeralSessionStorage>();
        LiveSupabaseClient client(backend.url(), QString::fromLatin1(FakeSupabaseBackend::anonKey), store);
        const FakeSupabaseBackend::User user{QUuid::createUuid(), u"ann@example.org"_qs};
        // The backend is told the hash of the nonce while the client is handed the raw one. The
        // request checked below must therefore carry raw-nonce unchanged.
        backend.acceptIdToken(u"apple-id-token"_qs, user, sha256Hex(u"raw-nonce"_qs));

        auto signedIn = client.signInWithIdToken(u"apple-id-token"_qs, u"raw-nonce"_qs);
        QVERIFY(waitFor(signedIn));
        QVERIFY2(signedIn.result().ok(), qPrintable(signedIn.result().error.description));
        QCOMPARE(signedIn.result().value->userId, user.id);
        QCOMPARE(signedIn.result().value->email, std::optional<QString>(user.email));
        const QJsonObject sent = QJsonDocument::fromJson(backend.requests().last().body).object();
        QCOMPARE(sent.value(u"provider"_qs).toString(), u"apple"_qs);
        QCOMPARE(sent.value(u"nonce"_qs).toString(), u"raw-nonce"_qs);

        auto id = client.currentUserId();
        QVERIFY(waitFor(id));
        QCOMPARE(id.result(), std::optional<QUuid>(user.id));
        // Read straight from the store, under the client's own key, to learn the access token. Its
        // validity at the backend is checked before and after sign-out.
        auto stored = store->retrieve(client.sessionKey());
        QVERIFY(waitFor(stored));
        QVERIFY(stored.result().value);
        const QString access = BackendSession::decode(*stored.result().value, QDateTime::currentDateTimeUtc())->accessToken;
        QVERIFY(backend.isValidAccessToken(access));

        auto out = client.signOut();
        QVERIFY(waitFor(out));
        QVERIFY(out.result().ok());
        // The global scope asks the backend to end all the user's sessions, not just this one, and
        // the old access token then stops working there.
        QCOMPARE(backend.requests().last().target, QByteArray("/auth/v1/logout?scope=global"));
        QVERIFY(!backend.isValidAccessToken(access));
        auto after = client.isAuthenticated();
        QVERIFY(waitFor(after));
        QVERIFY(!after.result());
    }

    // A token answer without its user: the client asks the user route.
    void signInAsksForTheUserWhenTheAnswerLacksIt()
    {
        FakeSupabaseBackend backend;
        LiveSupabaseClient client(backend.url(), QString::fromLatin1(FakeSupabaseBackend::anonKey));
        const FakeSupabaseBackend::User user{QUuid::createUuid(), {}};
        // A normal session record serves as the token answer once its user is taken out. fail()
        // here just puts a prepared answer on the route, with status 200.
        const QByteArray record = backend.issueSession(user, 3600);
        QJsonObject tokens = QJsonDocument::fromJson(record).object();
        tokens.remove(u"user"_qs);
        backend.fail(FakeSupabaseBackend::Route::idToken, {200, QJsonDocument(tokens).toJson()});
        auto signedIn = client.signInWithIdToken(u"t"_qs, u"n"_qs);
        QVERIFY(waitFor(signedIn));
        QVERIFY2(signedIn.result().ok(), qPrintable(signedIn.result().error.description));
        QCOMPARE(signedIn.result().value->userId, user.id);
        QCOMPARE(backend.requestsTo(FakeSupabaseBackend::Route::user), 1);
    }

    // Every route with an injected fault: the call fails with a localised text (or, for
    // a delay, succeeds) and nothing is left half done.
    void routeFaults_data()
    {
        QTest::addColumn<int>("route");
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("succeeds");
        // Eight routes and seven faults make 56 rows. Twelve of them succeed: eight with a delay,
        // and four with bad JSON on routes whose body the client does not parse.
        const QList<std::pair<const char *, FakeSupabaseBackend::Route>> routes = {
            {"id token", FakeSupabaseBackend::Route::idToken},   {"refresh", FakeSupabaseBackend::Route::refresh},
            {"user", FakeSupabaseBackend::Route::user},          {"logout", FakeSupabaseBackend::Route::logout},
            {"rest get", FakeSupabaseBackend::Route::restGet},   {"rest post", FakeSupabaseBackend::Route::restPost},
            {"functions", FakeSupabaseBackend::Route::functions}, {"storage", FakeSupabaseBackend::Route::storage}};
        const QList<std::pair<const char *, Fault>> faults = {{"401", Fault::unauthorised}, {"500", Fault::serverError},
                                                              {"delay", Fault::delayed},    {"drop", Fault::dropped},
                                                              {"bad json", Fault::badJson}, {"hang", Fault::hanging},
                                                              {"garbled HTTP", Fault::garbled}};
        for (const auto &[routeName, route] : routes) {
            for (const auto &[faultName, fault] : faults) {
                // A late but whole answer succeeds; so do the routes that never read the body.
                const bool bodyUnread = route == FakeSupabaseBackend::Route::restPost
                                        || route == FakeSupabaseBackend::Route::logout
                                        || route == FakeSupabaseBackend::Route::functions
                                        || route == FakeSupabaseBackend::Route::storage;
                const bool succeeds = fault == Fault::delayed || (fault == Fault::badJson && bodyUnread);
                QTest::addRow("%s, %s", routeName, faultName) << int(route) << int(fault) << succeeds;
            }
        }
    }
    // Runs one route against one fault. The session, rows, function and object are set up in full
    // for each row, so that the injected fault is what decides the outcome.
    void routeFaults()
    {
        QFETCH(int, route);
        QFETCH(int, fault);
        QFETCH(bool, succeeds);
        FakeSupabaseBackend backend;
        auto store = std::make_shared<EphemeralSessionStorage>();
        LiveSupabaseClient client(backend.url(), QString::fromLatin1(FakeSupabaseBackend::anonKey), store);
        // Short enough that a hanging answer ends the call in 1.5 seconds, long enough that an
        // answer delayed by 300 ms still arrives in time.
        client.setTransferTimeout(1500);
        const FakeSupabaseBackend::User user{QUuid::createUuid(), u"bo@example.org"_qs};
        const auto which = FakeSupabaseBackend::Route(route);
        // A session that must be refreshed for the refresh route, a fresh one otherwise.
        const QByteArray record = backend.issueSession(user, which == FakeSupabaseBackend::Route::refresh ? 0 : 3600);
        // Stored before the first call on the client, under the key the client will look for. With
        // a lifetime of 0 the session is already expired, so restoreSession has to refresh.
        QVERIFY(waitFor(store->store(client.sessionKey(), record)));
        backend.setRows(u"categories"_qs, QJsonArray{QJsonObject{{u"key"_qs, u"a"_qs}}});
        backend.setFunction(u"echo"_qs, [](const QUuid &, const QByteArray &body) { return LoopbackHttpServer::Response{200, body}; });
        backend.setObject(u"models"_qs, u"v5/model.zip"_qs, "zip bytes");
        if (Fault(fault) == Fault::delayed)
            backend.delayNext(which, 300);
        else
            // Qt resends a request whose connection closed or whose answer was garbled: every
            // try meets the fault.
            backend.fail(which, faultResponse(Fault(fault)), Fault(fault) == Fault::dropped ? 3 : Fault(fault) == Fault::garbled ? 10 : 1);

        bool ok = false;
        QString text;
        switch (which) {
        case FakeSupabaseBackend::Route::idToken:
        case FakeSupabaseBackend::Route::user: {
            if (which == FakeSupabaseBackend::Route::user) {
                // The token answer without a user sends the client to the user route.
                QJsonObject tokens = QJsonDocument::fromJson(backend.issueSession(user, 3600)).object();
                tokens.remove(u"user"_qs);
                backend.fail(FakeSupabaseBackend::Route::idToken, {200, QJsonDocument(tokens).toJson()});
            } else {
                backend.acceptIdToken(u"id"_qs, user, sha256Hex(u"n"_qs));
            }
            auto future = client.signInWithIdToken(u"id"_qs, u"n"_qs);
            QVERIFY(waitFor(future));
            ok = future.result().ok();
            text = future.result().error.description;
            break;
        }
        case FakeSupabaseBackend::Route::refresh: {
            auto future = client.restoreSession();
            QVERIFY(waitFor(future));
            ok = future.result();
            // Only a refused refresh token ends the stored session; a server or network
            // failure keeps it for the next try.
            auto kept = store->retrieve(client.sessionKey());
            QVERIFY(waitFor(kept));
            // With a 401 nothing may be left in the store. With 500, drop, hang, bad JSON or
            // garbled bytes the old record stays, and after a mere delay the renewed one does.
            QCOMPARE(kept.result().value.has_value(), Fault(fault) != Fault::unauthorised);
            // restoreSession gives a bool and no error, so this fixed text takes the place of one
            // and satisfies the shared check below the switch.
            text = ok ? QString() : u"no session"_qs;
            break;
        }
        case FakeSupabaseBackend::Route::logout: {
            auto future = client.signOut();
            QVERIFY(waitFor(future));
            ok = future.result().ok();
            text = future.result().error.description;
            // Whatever the backend said, the session is gone here.
            auto kept = store->retrieve(client.sessionKey());
            QVERIFY(waitFor(kept));
            QVERIFY(!kept.result().value);
            break;
        }
        case FakeSupabaseBackend::Route::restGet: {
            auto future = client.select(u"categories"_qs, {});
            QVERIFY(waitFor(future));
            ok = future.result().ok();
            text = future.result().error.description;
            break;
        }
        case FakeSupabaseBackend::Route::restPost: {
            // The row names the signed-in user. Another user's ID would draw a 403, as
            // contributionOfAnotherUserRefused shows, and hide the injected fault.
            auto future = client.insert(u"contributions"_qs, QJsonArray{QJsonObject{{u"user_id"_qs, user.id.toString(QUuid::WithoutBraces)}}});
            QVERIFY(waitFor(future));
            ok = future.result().ok();
            text = future.result().error.description;
            break;
        }
        case FakeSupabaseBackend::Route::functions: {
            // The answer of a function is handed on as bytes, so bad JSON counts as success here
            // and is left to the caller.
            auto future = client.invokeFunction(u"echo"_qs, QByteArray("{}"));
            QVERIFY(waitFor(future));
            ok = future.result().ok();
            text = future.result().error.description;
            break;
        }
        case FakeSupabaseBackend::Route::storage: {
            auto future = client.downloadFile(u"models"_qs, u"v5/model.zip"_qs);
            QVERIFY(waitFor(future));
            ok = future.result().ok();
            text = future.result().error.description;
            break;
        }
        }
        QCOMPARE(ok, succeeds);
        if (!ok)
            QVERIFY2(!text.isEmpty(), "a failure carries its text");
    }

    // Two callers at start-up with an expired session: one refresh, both get the user,
    // and the rotated refresh token is spent once.
    void concurrentCallersShareOneRefresh()
    {
        FakeSupabaseBackend backend;
        auto store = std::make_shared<EphemeralSessionStorage>();
        LiveSupabaseClient client(backend.url(), QString::fromLatin1(FakeSupabaseBackend::anonKey), store);
        const FakeSupabaseBackend::User user{QUuid::createUuid(), {}};
        // A lifetime of 0 makes the stored session expired from the start, so whoever asks for the
        // user first has to refresh it.
        QVERIFY(waitFor(store->store(client.sessionKey(), backend.issueSession(user, 0))));
        // Both calls are made before any waiting, so the second arrives while the refresh started
        // by the first is still open. A refresh each would send the same refresh token twice, and
        // a rotated token is good for one use.
        auto first = client.currentUserId();
        auto second = client.currentUserId();
        QVERIFY(waitFor(first));
        QVERIFY(waitFor(second));
        QCOMPARE(first.result(), std::optional<QUuid>(user.id));
        QCOMPARE(second.result(), std::optional<QUuid>(user.id));
        QCOMPARE(backend.requestsTo(FakeSupabaseBackend::Route::refresh), 1);
        // The refreshed session is what is stored now: no further refresh.
        auto third = client.currentUserId();
        QVERIFY(waitFor(third));
        QCOMPARE(backend.requestsTo(FakeSupabaseBackend::Route::refresh), 1);
    }

    // Offline sign-out: the stored session is gone, so the next start is signed out.
    void signOutOfflineClearsTheStoredSession()
    {
        // Declared outside the block, so the store lives on after the backend and client are gone
        // and can be read as the next start would find it. The key is copied out for the same
        // reason.
        auto store = std::make_shared<EphemeralSessionStorage>();
        QString key;
        {
            FakeSupabaseBackend backend;
            LiveSupabaseClient client(backend.url(), QString::fromLatin1(FakeSupabaseBackend::anonKey), store);
            key = client.sessionKey();
            QVERIFY(waitFor(store->store(key, backend.issueSession({QUuid::createUuid(), {}}, 3600))));
            // Three drops cover the requests Qt sends again by itself; with one drop a repeat
            // could reach the backend and the sign-out would succeed.
            backend.fail(FakeSupabaseBackend::Route::logout, LoopbackHttpServer::Response{.drop = true}, 3);
            auto out = client.signOut();
            QVERIFY(waitFor(out));
            QVERIFY(!out.result().ok());
        }
        auto kept = store->retrieve(key);
        QVERIFY(waitFor(kept));
        QVERIFY(!kept.result().value);
    }

    // The keyring will not remove the session: the backend still ends it, the failure says
    // the session was kept, and neither this run nor the next start uses it again.
    void signOutWhoseRemovalFailsIsHonest()
    {
        QTemporaryDir dir;
        SettingsStore settings(dir.filePath(u"settings.json"_qs));
        // The client is handed no settings, so the test's own are made the process-wide ones.
        // Their auth.signedOutSessionDigest entry is checked at the end.
        SettingsStore::setStandard(&settings);
        InMemorySecretStore keyring;
        FakeSupabaseBackend backend;
        QString key;
        {
            LiveSupabaseClient client(backend.url(), QString::fromLatin1(FakeSupabaseBackend::anonKey),
                                      std::make_shared<KeychainSessionStorage>(keyring));
            key = client.sessionKey();
            QVERIFY(waitFor(client.sessionStorage().store(key, backend.issueSession({QUuid::createUuid(), {}}, 3600))));
            auto before = client.restoreSession();
            QVERIFY(waitFor(before));
            QVERIFY(before.result());
            const SecretResult refused = SecretResult::failure(SecretResult::Status::failed, 7, u"QtKeychain error 7: locked"_qs);
            // Just removal is made to fail; reading and writing still work, so the item could be
            // found and used again if nothing else held it back.
            keyring.failAlways(InMemorySecretStore::Operation::remove, refused);
            auto out = client.signOut();
            QVERIFY(waitFor(out));
            QVERIFY(!out.result().ok());
            QVERIFY(out.result().error.sessionKept);
            QCOMPARE(out.result().error.description,
                     L10n::format(u"error_sign_out_session_kept", {BackendErrors::secretStoreText(refused)}));
            QCOMPARE(backend.requestsTo(FakeSupabaseBackend::Route::logout), 1);
            QVERIFY(keyring.item(QString::fromLatin1(KeychainSessionStorage::applicationService), key));
            auto after = client.restoreSession();
            QVERIFY(waitFor(after));
            QVERIFY(!after.result());
        }
        // The next start: still not signed in; once the keyring lets go, the item is gone.
        keyring.failAlways(InMemorySecretStore::Operation::remove, std::nullopt);
        // A new client has no memory of the sign-out, so refusing the session must rest on
        // something that outlived the first one. Restoring also finishes the removal that failed.
        LiveSupabaseClient next(backend.url(), QString::fromLatin1(FakeSupabaseBackend::anonKey),
                                std::make_shared<KeychainSessionStorage>(keyring));
        auto restored = next.restoreSession();
        QVERIFY(waitFor(restored));
        QVERIFY(!restored.result());
        QVERIFY(!keyring.item(QString::fromLatin1(KeychainSessionStorage::applicationService), key));
        QVERIFY(!settings.contains(u"auth.signedOutSessionDigest"_qs));
        // settings is a local object, so the process-wide pointer is cleared before it goes out of
        // scope.
        SettingsStore::setStandard(nullptr);
    }

    // No token, refresh token, ID token or nonce ever reaches a log line.
    void secretsNeverLogged()
    {
        // Starts collecting before the first object that could log is made, and debug output is
        // turned on for all categories so that normally silent lines are looked at too.
        EveryLogLine log;
        QLoggingCategory::setFilterRules(u"*.debug=true"_qs);
        FakeSupabaseBackend backend;
        auto store = std::make_shared<EphemeralSessionStorage>();
        LiveSupabaseClient client(backend.url(), QString::fromLatin1(FakeSupabaseBackend::anonKey), store);
        const FakeSupabaseBackend::User user{QUuid::createUuid(), {}};
        backend.acceptIdToken(u"secret-id-token"_qs, user, sha256Hex(u"secret-nonce"_qs));
        // Tokens come out already expired, so each restoreSession below goes to the refresh route.
        backend.accessTokenLifetime = 0;
        auto in = client.signInWithIdToken(u"secret-id-token"_qs, u"secret-nonce"_qs);
        QVERIFY(waitFor(in));
        QVERIFY(in.result().ok());
        auto stored = store->retrieve(client.sessionKey());
        QVERIFY(waitFor(stored));
        // The tokens as first issued are remembered here, since a successful refresh replaces them
        // in the store.
        const BackendSession first = *BackendSession::decode(*stored.result().value, QDateTime::currentDateTimeUtc());
        backend.fail(FakeSupabaseBackend::Route::refresh, {500, "{}"});
        // The first restore meets the 500 and the second gets a real answer, so both the failing
        // and the working refresh have their chance to log.
        QVERIFY(waitFor(client.restoreSession()));
        QVERIFY(waitFor(client.restoreSession()));
        backend.fail(FakeSupabaseBackend::Route::logout, {500, "{}"});
        QVERIFY(waitFor(client.signOut()));
        QLoggingCategory::setFilterRules(QString());
        // An empty log would let the loop below pass without testing anything.
        QVERIFY(!log.lines().isEmpty());
        for (const QString &secret : {u"secret-id-token"_qs, u"secret-nonce"_qs, first.accessToken, first.refreshToken,
                                      QString::fromLatin1(FakeSupabaseBackend::anonKey)}) {
            const std::optional<QString> line = log.lineWith(secret);
            QVERIFY2(!line, qPrintable(line.value_or(QString())));
        }
    }

    // "+" in a filter value reaches the server as "+", not as a space.
    void plusInFilterValueIsEncoded()
    {
        FakeSupabaseBackend backend;
        LiveSupabaseClient client(backend.url(), QString::fromLatin1(FakeSupabaseBackend::anonKey));
        backend.setRows(u"categories"_qs, {});
        auto rows = client.select(u"categories"_qs, {{u"updated_at"_qs, u"gt.2025-01-31T10:00:00+01:00"_qs}});
        QVERIFY(waitFor(rows));
        QVERIFY(rows.result().ok());
        const QByteArray target = backend.requests().last().target;
        // The raw target is checked because a bare + in a query is commonly read as a space by
        // servers. QUrlQuery leaves + as it is, so the decoded comparison below would pass even
        // with the plus unencoded.
        QVERIFY2(target.contains("updated_at=gt.2025-01-31T10%3A00%3A00%2B01%3A00"), target.constData());
        const QUrlQuery decoded(QString::fromUtf8(backend.requests().last().query()));
        QCOMPARE(decoded.queryItemValue(u"updated_at"_qs, QUrl::FullyDecoded), u"gt.2025-01-31T10:00:00+01:00"_qs);
    }

    // Outside text in a filter arrives as the literal it is, whatever it holds.
    void filterLiteralsArriveAsWritten_data()
    {
        // The texts hold characters and words that the filter syntax gives a meaning of its own,
        // such as separators, quotes, operators and null.
        QTest::addColumn<QString>("text");
        QTest::newRow("dot") << u"abc.def"_qs;
        QTest::newRow("comma") << u"Hebdon,John"_qs;
        QTest::newRow("parentheses") << u"Foo (Bar)"_qs;
        QTest::newRow("closing parenthesis and comma") << u"a),b"_qs;
        QTest::newRow("double quotes") << u"say \"hi\""_qs;
        // The text ends in a backslash, which, left unescaped in a quoted list element, would
        // escape the closing quote.
        QTest::newRow("backslash") << u"C:\\temp\\"_qs;
        QTest::newRow("colon") << u"10:00"_qs;
        QTest::newRow("is null") << u"is.null"_qs;
        QTest::newRow("a list") << u"in.(1,2)"_qs;
        QTest::newRow("another operator") << u"neq.x"_qs;
        QTest::newRow("negated") << u"not.eq.1"_qs;
        QTest::newRow("empty") << QString();
    }
    void filterLiteralsArriveAsWritten()
    {
        QFETCH(QString, text);
        FakeSupabaseBackend backend;
        LiveSupabaseClient client(backend.url(), QString::fromLatin1(FakeSupabaseBackend::anonKey));
        backend.setRows(u"categories"_qs, {});
        // The text is placed first, followed by a plain word, and again with a comma added, so a
        // wrong split shows. Unquoted, a),b would give the six elements a) b plain a) b and an
        // empty one in place of three.
        const QStringList list{text, u"plain"_qs, text + u","_qs};
        auto rows = client.select(u"categories"_qs, {{u"key"_qs, PostgrestFilter::equalTo(text)},
                                                     {u"label_en"_qs, PostgrestFilter::notEqualTo(text)},
                                                     {u"source"_qs, PostgrestFilter::oneOf(list)}});
        QVERIFY(waitFor(rows));
        QVERIFY(rows.result().ok());
        const QUrlQuery sent(QString::fromUtf8(backend.requests().last().query()));
        const auto key = readLikeTheServer(sent.queryItemValue(u"key"_qs, QUrl::FullyDecoded));
        QVERIFY(key);
        QCOMPARE(key->op, u"eq"_qs);
        QCOMPARE(key->values, QStringList{text});
        const auto label = readLikeTheServer(sent.queryItemValue(u"label_en"_qs, QUrl::FullyDecoded));
        QVERIFY(label);
        QCOMPARE(label->op, u"neq"_qs);
        QCOMPARE(label->values, QStringList{text});
        const auto source = readLikeTheServer(sent.queryItemValue(u"source"_qs, QUrl::FullyDecoded));
        QVERIFY(source);
        QCOMPARE(source->op, u"in"_qs);
        QCOMPARE(source->values, list);
    }

    void crossOriginRedirectRefused()
    {
        // This server would answer with a valid empty list, so had the redirect been followed the
        // call would have succeeded.
        LoopbackHttpServer elsewhere([](const LoopbackHttpServer::Request &) { return LoopbackHttpServer::Response{200, "[]"}; });
        // Same machine, another port: another origin.
        LoopbackHttpServer server([&elsewhere](const LoopbackHttpServer::Request &) {
            return LoopbackHttpServer::Response{302, {}, "text/plain", {{"Location", elsewhere.url(u"/rest/v1/categories"_qs).toEncoded()}}};
        });
        LiveSupabaseClient client(server.url(), u"anon"_qs);
        auto rows = client.select(u"categories"_qs, {});
        QVERIFY(waitFor(rows));
        QVERIFY(!rows.result().ok());
        QCOMPARE(rows.result().error.description, BackendErrors::redirectRefused());
        // The target was never contacted, so no key or token was carried to another origin.
        QVERIFY(elsewhere.requests().isEmpty());
    }

    void oversizedAnswerRefused()
    {
        // Just 1024 bytes over the limit. Blanks are not a JSON value, so the call would fail even
        // without a limit; the error text is what shows that the size was the reason.
        const QByteArray huge(LiveSupabaseClient::maximumAnswerBytes + 1024, ' ');
        LoopbackHttpServer server([&huge](const LoopbackHttpServer::Request &) { return LoopbackHttpServer::Response{200, huge}; });
        LiveSupabaseClient client(server.url(), u"anon"_qs);
        auto rows = client.select(u"categories"_qs, {});
        QVERIFY(waitFor(rows));
        QVERIFY(!rows.result().ok());
        QCOMPARE(rows.result().error.description, BackendErrors::answerTooLarge());
    }

    void contributionOfAnotherUserRefused()
    {
        FakeSupabaseBackend backend;
        auto store = std::make_shared<EphemeralSessionStorage>();
        LiveSupabaseClient client(backend.url(), QString::fromLatin1(FakeSupabaseBackend::anonKey), store);
        QVERIFY(waitFor(store->store(client.sessionKey(), backend.issueSession({QUuid::createUuid(), {}}, 3600))));
        // The session belongs to one random user and the row to another. The client sends the row,
        // and it is the backend that refuses it with 403.
        auto sent = client.insert(u"contributions"_qs,
                                  QJsonArray{QJsonObject{{u"user_id"_qs, QUuid::createUuid().toString(QUuid::WithoutBraces)}}});
        QVERIFY(waitFor(sent));
        QVERIFY(!sent.result().ok());
        QCOMPARE(sent.result().error.httpStatus, 403);
        QCOMPARE(sent.result().error.description, BackendErrors::status(403));
        // Asks the server not to send the inserted rows back.
        QCOMPARE(backend.requests().last().headers.value("prefer"), QByteArray("return=minimal"));
        QVERIFY(backend.rows(u"contributions"_qs).isEmpty());
    }

    // v5/model.zip ends up as a local file called model.zip, so a name that could step out of the
    // folder, hide the file or be empty is refused.
    void downloadNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << u"v5/model.zip"_qs << true;
        QTest::newRow("parent step") << u"v5/../../etc/passwd"_qs << false;
        QTest::newRow("dots") << u"v5/.."_qs << false;
        QTest::newRow("hidden") << u"v5/.profile"_qs << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("trailing slash") << u"v5/"_qs << false;
        QTest::newRow("blank in name") << u"v5/my model.zip"_qs << false;
        QTest::newRow("too long") << (u"v5/"_qs + QString(101, u'a')) << false;
    }
    void downloadNames()
    {
        QFETCH(QString, path);
        QFETCH(bool, accepted);
        FakeSupabaseBackend backend;
        auto store = std::make_shared<EphemeralSessionStorage>();
        LiveSupabaseClient client(backend.url(), QString::fromLatin1(FakeSupabaseBackend::anonKey), store);
        QVERIFY(waitFor(store->store(client.sessionKey(), backend.issueSession({QUuid::createUuid(), {}}, 3600))));
        // The object is registered under the refused names too, and a session is stored, so the
        // refusal is the client's own.
        backend.setObject(u"models"_qs, path, "zip bytes");
        auto file = client.downloadFile(u"models"_qs, path);
        QVERIFY(waitFor(file));
        QCOMPARE(file.result().ok(), accepted);
        if (!accepted) {
            QCOMPARE(file.result().error.description, BackendErrors::badName());
            QVERIFY(backend.requests().isEmpty());
            return;
        }
        const QString written = *file.result().value;
        QCOMPARE(QFileInfo(written).fileName(), u"model.zip"_qs);
        QFile read(written);
        QVERIFY(read.open(QIODevice::ReadOnly));
        QCOMPARE(read.readAll(), QByteArray("zip bytes"));
        // Looks at just the read rights of group and others; neither may be set.
        QCOMPARE(QFileInfo(written).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        QCOMPARE(backend.requests().last().path(), QByteArray("/storage/v1/object/authenticated/models/v5/model.zip"));
    }

    void deleteAccountSignsOutOnlyAfterSuccess()
    {
        FakeSupabaseBackend backend;
        auto store = std::make_shared<EphemeralSessionStorage>();
        LiveSupabaseClient client(backend.url(), QString::fromLatin1(FakeSupabaseBackend::anonKey), store);
        const FakeSupabaseBackend::User user{QUuid::createUuid(), {}};
        QVERIFY(waitFor(store->store(client.sessionKey(), backend.issueSession(user, 3600))));
        backend.fail(FakeSupabaseBackend::Route::functions, {500, "{}"});
        // The scripted 500 is used up by this call. The session must survive it, since the account
        // still exists and the user has to be able to try again.
        auto failed = client.deleteAccount();
        QVERIFY(waitFor(failed));
        QVERIFY(!failed.result().ok());
        auto still = client.isAuthenticated();
        QVERIFY(waitFor(still));
        QVERIFY(still.result());

        auto deleted = client.deleteAccount();
        QVERIFY(waitFor(deleted));
        QVERIFY2(deleted.result().ok(), qPrintable(deleted.result().error.description));
        QVERIFY(!backend.userExists(user.id));
        // The last request is the sign-out that follows the deletion, so the function call is the
        // one before it. It carries no body of its own, hence null.
        QCOMPARE(backend.requests()[backend.requests().size() - 2].body, QByteArray("null"));
        auto gone = client.isAuthenticated();
        QVERIFY(waitFor(gone));
        QVERIFY(!gone.result());
    }

    void screenshotDemoNeverTouchesTheKeyring()
    {
        // The demonstration's store is in memory; a store that fails every call proves
        // that the migration does not reach it.
        InMemorySecretStore secrets;
        for (auto op : {InMemorySecretStore::Operation::read, InMemorySecretStore::Operation::write, InMemorySecretStore::Operation::remove})
            secrets.failAlways(op, SecretResult::failure(SecretResult::Status::failed, 99, u"touched"_qs));
        const QStringList demo{u"tillwise"_qs, u"-ScreenshotDemo"_qs};
        FakeSupabaseBackend backend;
        // The store is chosen from the command line: with -ScreenshotDemo the secrets are passed
        // in but left alone.
        LiveSupabaseClient client(backend.url(), QString::fromLatin1(FakeSupabaseBackend::anonKey),
                                  LiveSupabaseClient::sessionStoreFor(demo, secrets));
        const FakeSupabaseBackend::User user{QUuid::createUuid(), {}};
        backend.acceptIdToken(u"id"_qs, user, sha256Hex(u"n"_qs));
        auto in = client.signInWithIdToken(u"id"_qs, u"n"_qs);
        QVERIFY(waitFor(in));
        QVERIFY(in.result().ok());
        auto id = client.currentUserId();
        QVERIFY(waitFor(id));
        QCOMPARE(id.result(), std::optional<QUuid>(user.id));
        auto migrated = client.migrateLegacySessionIfNeeded(demo);
        QVERIFY(waitFor(migrated));
        QVERIFY(!migrated.result());
        QVERIFY(waitFor(client.signOut()));
        // Calls are counted even when they fail, so 0 covers sign-in, user lookup, migration and
        // sign-out.
        QCOMPARE(secrets.calls(), 0);

        // Outside the demonstration the same secrets are used (and here fail).
        auto keychain = LiveSupabaseClient::sessionStoreFor({u"tillwise"_qs}, secrets);
        QVERIFY(waitFor(keychain->retrieve(u"k"_qs)));
        QCOMPARE(secrets.calls(), 1);
    }

    void refusesUntrustedProject()
    {
        LoopbackHttpServer server([](const LoopbackHttpServer::Request &) { return LoopbackHttpServer::Response{}; });
        // A plain http host, an empty URL and a file URL: in each case select comes back with an
        // error through its future, instead of throwing or never finishing.
        for (const QUrl &url : {QUrl(u"http://example.org"_qs), QUrl(), QUrl(u"file:///tmp"_qs)}) {
            LiveSupabaseClient client(url, u"anon-key"_qs);
            auto rows = client.select(u"model_versions"_qs, {});
            QVERIFY(waitFor(rows));
            QVERIFY(!rows.result().ok());
        }
        // The address is allowed here, so the refusal is due to the key that was not given.
        LiveSupabaseClient noKey(server.url(), QString());
        auto rows = noKey.select(u"model_versions"_qs, {});
        QVERIFY(waitFor(rows));
        QVERIFY(!rows.result().ok());
        // This server was the address of the last client only, so it shows that a client without a
        // key sends nothing.
        QVERIFY(server.requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLiveSupabaseClient)
#include "tst_LiveSupabaseClient.moc"
