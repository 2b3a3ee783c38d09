/*
 * Talks to a Supabase project over HTTP: sign-in and session upkeep, table reads and inserts,
 * function calls and file downloads. Every request ends in send(), which adds the keys, limits the
 * answer's size and turns each outcome into one BackendResult. Data calls go through sendAsUser(),
 * which first asks currentSession() for a token; that reads the session store and refreshes an
 * ageing session. Sign-in writes the session to the same store and signOut() removes it, with a
 * digest in the settings to block a session that could not be removed. Work is asynchronous and
 * belongs to the client's own thread.
 */
#include "backend/LiveSupabaseClient.h"

#include "backend/AuthSessionStore.h"
#include "backend/BackendConfig.h"
#include "backend/BackendErrors.h"
#include "backend/BackendNetwork.h"
#include "core/ScreenshotDemoSwitch.h"
#include "backend/SessionStorageMigration.h"
#include "core/Clock.h"
#include "core/ReadyFuture.h"
#include "core/SettingsStore.h"
#include "localization/L10n.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <memory>

Q_LOGGING_CATEGORY(authLog, "Auth")

struct LiveSupabaseClient::Request
{
    QByteArray method = "GET";
    QUrl url;
    QByteArray body;
    QByteArray contentType;
    QList<QPair<QByteArray, QByteArray>> headers;
    QString bearer;  // none: the anonymous key
    // Set when bearer is a user's token, so that send() reports a 401 as an expired session and
    // not as a plain status.
    bool userToken = false;
    // Counts the whole answer, whether it is kept in memory or handed to sink.
    qint64 cap = maximumAnswerBytes;
    // Takes the answer's bytes as they arrive instead of keeping them; false stops.
    std::function<bool(const QByteArray &)> sink;
};

namespace {

// tableQuery() looks up the text before a value's first dot here; a prefix not listed makes the
// whole value a literal to compare with.
const QStringList filterOperators = {u"eq"_qs, u"neq"_qs, u"gt"_qs, u"gte"_qs, u"lt"_qs,
                                     u"lte"_qs, u"like"_qs, u"ilike"_qs, u"is"_qs, u"in"_qs};

// An optional sign, then digits only, within 64 bits.
std::optional<qint64> limitValue(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    qsizetype start = (text.front() == u'+' || text.front() == u'-') ? 1 : 0;
    if (start == text.size())
        return std::nullopt;
    // Checked by hand because toLongLong() also accepts surrounding spaces: "-5" passes, while "
    // 5", "5a" and a lone "+" do not.
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
    }
    bool ok = false;
    // A number beyond 64 bits leaves ok false and counts as no limit at all.
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Table and function names become path segments: letters, digits, "_" and "-" only.
bool isPlainName(const QString &name)
{
    if (name.isEmpty() || name.size() > 100)
        return false;
    for (QChar c : name) {
        // isLetterOrNumber() accepts letters of every script; the bound 0x80 narrows it to ASCII,
        // so the name needs no percent-encoding in a path.
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'_' && c != u'-')
            return false;
    }
    return true;
}

template<typename T>
std::shared_ptr<QPromise<T>> startedPromise()
{
    // A QPromise cannot be copied, so the callbacks that may settle it share it through a pointer.
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    return promise;
}

template<typename T>
void settle(const std::shared_ptr<QPromise<T>> &promise, T value)
{
    // Call it once for each promise, on whichever path ends the work: the result has to be in
    // place before finish() completes the future.
    promise->addResult(std::move(value));
    promise->finish();
}

template<typename T>
BackendResult<T> failed(QString text, int status = 0)
{
    // Status 0 marks a failure without an HTTP status, such as a refused name or an unreachable
    // host.
    return BackendResult<T>::failure({std::move(text), status});
}

// The stored session that a sign-out could not remove: never used again, and removed
// when the keyring lets it. Its digest only, which reveals nothing of the tokens.
const QString signedOutDigestKey = u"auth.signedOutSessionDigest"_qs;

QString digestOf(const QByteArray &stored)
{
    // Taken over the exact stored bytes, so a session stored later with other tokens does not
    // match an old digest.
    return QString::fromLatin1(QCryptographicHash::hash(stored, QCryptographicHash::Sha256).toHex());
}

// A refused refresh token: the stored session can never be refreshed again.
bool isRefused(int status)
{
    // Neither 0 (no answer) nor 5xx is listed: being offline or a failing server must not cost the
    // user the stored session.
    return status == 400 || status == 401 || status == 403;
}

} // namespace

// The key is derived from m_projectURL because the parameter has been moved from by then; the
// member must therefore stay declared ahead of m_sessionKey.
LiveSupabaseClient::LiveSupabaseClient(QUrl projectURL, QString anonKey, std::shared_ptr<AuthSessionStore> sessions,
                                       QObject *parent)
    : QObject(parent), m_projectURL(std::move(projectURL)), m_anonKey(std::move(anonKey)),
      m_sessions(sessions ? std::move(sessions) : std::make_shared<EphemeralSessionStorage>()),
      m_sessionKey(sessionStorageKey(m_projectURL)), m_network(BackendNetwork::makeManager(this))
{
}

LiveSupabaseClient::~LiveSupabaseClient() = default;

LiveSupabaseClient &LiveSupabaseClient::shared()
{
    // Never released: it lives as long as the process. A demonstration run keeps its
    // session in memory and never touches the keyring.
    static LiveSupabaseClient *client = [] {
        // Runs on the first call only: the application object must exist by then for its
        // arguments, and later changes to the environment have no effect.
        const BackendConfig config = BackendConfig::fromEnvironment();
        return new LiveSupabaseClient(config.projectURL, config.anonKey,
                                      sessionStoreFor(QCoreApplication::arguments(), SecretStore::system()));
    }();
    return *client;
}

std::shared_ptr<AuthSessionStore> LiveSupabaseClient::sessionStoreFor(const QStringList &launchArguments,
                                                                     SecretStore &secrets)
{
    if (hasScreenshotDemoArgument(launchArguments))
        return std::make_shared<EphemeralSessionStorage>();
    return std::make_shared<KeychainSessionStorage>(secrets);
}

void LiveSupabaseClient::setTransferTimeout(int milliseconds)
{
    // A transfer stopped by this limit has no HTTP status if no answer had begun, and send() then
    // reports it as timed out.
    m_network->setTransferTimeout(milliseconds);
}

bool LiveSupabaseClient::isAllowedAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == u"https")
        return true;
    if (url.scheme() != u"http")
        return false;
    if (url.host() == u"localhost")
        return true;
    // Parses literal addresses and looks nothing up; a host name gives a null address and is
    // refused.
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

bool LiveSupabaseClient::isSafeFileName(const QString &name)
{
    // \A and \z tie the pattern to the whole text, whereas $ would let a trailing line break
    // through. The separate check for a leading dot also rules out "." and "..".
    static const QRegularExpression pattern(u"\\A[A-Za-z0-9._-]{1,100}\\z"_qs);
    return !name.startsWith(u'.') && pattern.match(name).hasMatch();
}

bool LiveSupabaseClient::isConfigured() const
{
    return isAllowedAddress(m_projectURL) && !m_anonKey.isEmpty();
}

QString LiveSupabaseClient::sessionStorageKey(const QUrl &url)
{
    // Only the first label of the host counts: "abc.example.com" gives "sb-abc-auth-token".
    // Changing this format would leave sessions stored under the old key unread.
    const QStringList labels = url.host().split(u'.', Qt::SkipEmptyParts);
    return u"sb-"_qs + labels.value(0) + u"-auth-token"_qs;
}

QUrlQuery LiveSupabaseClient::tableQuery(const QMap<QString, QString> &query)
{
    QUrlQuery items;
    items.addQueryItem(u"select"_qs, u"*"_qs);
    for (auto it = query.cbegin(); it != query.cend(); ++it) {
        // These two keys are reserved for sorting and limiting, so a column with either name
        // cannot be filtered here.
        if (it.key() == u"order" || it.key() == u"limit")
            continue;
        const QString &value = it.value();
        const qsizetype dot = value.indexOf(u'.');
        // "gte.10" goes out as it stands, while "shop.com" becomes "eq.shop.com" because "shop" is
        // no operator. A literal that itself begins like an operator, such as "is.fine", has to be
        // passed as "eq.is.fine".
        if (dot > 0 && filterOperators.contains(value.left(dot)))
            items.addQueryItem(it.key(), value);
        else
            items.addQueryItem(it.key(), u"eq."_qs + value);
    }
    if (query.contains(u"order"_qs)) {
        const QStringList pieces = query.value(u"order"_qs).split(u'.', Qt::SkipEmptyParts);
        if (!pieces.isEmpty()) {
            const bool descending = pieces.size() > 1 && pieces[1] == u"desc";
            // "date.desc" becomes "date.desc.nullslast" and "date" becomes "date.asc.nullslast";
            // any second piece other than "desc" sorts upwards, and further pieces are dropped.
            items.addQueryItem(u"order"_qs, pieces[0] + (descending ? u".desc"_qs : u".asc"_qs) + u".nullslast"_qs);
        }
    }
    if (query.contains(u"limit"_qs)) {
        // A limit that is not a whole number is left out, so the query then runs without one.
        if (const auto limit = limitValue(query.value(u"limit"_qs)))
            items.addQueryItem(u"limit"_qs, QString::number(*limit));
    }
    return items;
}

QString LiveSupabaseClient::encodedQuery(const QUrlQuery &items)
{
    QByteArray out;
    for (const auto &[key, value] : items.queryItems(QUrl::FullyDecoded)) {
        if (!out.isEmpty())
            out += '&';
        // Encodes each key and value anew, because QUrlQuery leaves a "+" as it is and servers
        // commonly read that as a space: "a+b" goes out as "a%2Bb". The "*" stays readable for
        // "select=*".
        out += QUrl::toPercentEncoding(key, "*") + '=' + QUrl::toPercentEncoding(value, "*");
    }
    return QString::fromLatin1(out);
}

QUrl LiveSupabaseClient::endpoint(const QString &path) const
{
    QUrl url = m_projectURL;
    QString base = url.path(QUrl::FullyEncoded);
    if (base.endsWith(u'/'))
        base.chop(1);
    // The path may already hold percent codes, as from downloadFile(); a decoded mode would encode
    // their "%" a second time.
    url.setPath(base + path, QUrl::TolerantMode);
    // Drops any query of the project address; callers set their own query on the returned URL.
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QFuture<BackendResult<QByteArray>> LiveSupabaseClient::send(const Request &request)
{
    // The network manager and the session waiters have no lock and belong to this one thread.
    Q_ASSERT(QThread::currentThread() == thread());
    if (!isConfigured())
        return readyFuture(failed<QByteArray>(BackendErrors::notConfigured()));

    QNetworkRequest wire(request.url);
    wire.setRawHeader("apikey", m_anonKey.toUtf8());
    // The "apikey" header carries the anonymous key in every case; only the bearer changes between
    // an anonymous request and a user's.
    wire.setRawHeader("Authorization", "Bearer " + (request.bearer.isEmpty() ? m_anonKey : request.bearer).toUtf8());
    wire.setRawHeader("Accept", "application/json");
    if (!request.contentType.isEmpty())
        wire.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
    for (const auto &[name, value] : request.headers)
        wire.setRawHeader(name, value);

    // Every method other than "GET" is sent as a POST, so a new verb needs a branch here.
    QNetworkReply *reply = request.method == "GET" ? m_network->get(wire) : m_network->post(wire, request.body);
    struct State
    {
        QByteArray data;
        qint64 received = 0;
        bool tooLarge = false;
        bool sinkFailed = false;
    };
    // Shared by the two handlers below, which outlive this call; the request itself may be gone by
    // then, hence the copies of cap and sink.
    auto state = std::make_shared<State>();
    const qint64 cap = request.cap;
    const auto sink = request.sink;
    connect(reply, &QNetworkReply::readyRead, this, [reply, state, cap, sink] {
        const QByteArray chunk = reply->readAll();
        state->received += chunk.size();
        if (state->received > cap) {
            // The flag is set before abort() because abort() emits finished(), whose handler reads
            // it. The chunk that passes the cap is neither kept nor handed on.
            state->tooLarge = true;
            reply->abort();
            return;
        }
        if (sink) {
            if (!sink(chunk)) {
                state->sinkFailed = true;
                reply->abort();
            }
        } else {
            state->data += chunk;
        }
    });
    auto promise = startedPromise<BackendResult<QByteArray>>();
    const bool userToken = request.userToken;
    connect(reply, &QNetworkReply::finished, this, [reply, promise, state, userToken, cap] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QNetworkReply::NetworkError error = reply->error();
        // The client's own two reasons for aborting are tested first: an abort shows up as
        // OperationCanceledError, which would otherwise be taken for a timeout below.
        if (state->tooLarge)
            return settle(promise, failed<QByteArray>(BackendErrors::answerTooLarge()));
        if (state->sinkFailed)
            return settle(promise, failed<QByteArray>(BackendErrors::fileNotWritten()));
        if (error == QNetworkReply::InsecureRedirectError || error == QNetworkReply::TooManyRedirectsError
            || (status >= 300 && status < 400))
            return settle(promise, failed<QByteArray>(BackendErrors::redirectRefused(), status));
        // Only failures without any HTTP answer end here. A 404 also sets a network error but has
        // a status, so it falls through to the range check.
        if (error != QNetworkReply::NoError && status == 0) {
            const bool timedOut = error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError;
            return settle(promise, failed<QByteArray>(timedOut ? BackendErrors::timedOut() : BackendErrors::unreachable()));
        }
        if (status < 200 || status > 299) {
            // With the anonymous key a 401 says nothing about a session, so it keeps the general
            // status text.
            const bool expired = userToken && status == 401;
            return settle(promise, failed<QByteArray>(expired ? L10n::error_auth_session_expired()
                                                              : BackendErrors::status(status), status));
        }
        // Bytes that no readyRead has taken yet still count towards the cap.
        const QByteArray rest = reply->readAll();
        if (state->received + rest.size() > cap)
            return settle(promise, failed<QByteArray>(BackendErrors::answerTooLarge()));
        // With a sink, data holds only this remainder, so a caller that uses one must also write
        // out the returned bytes.
        state->data += rest;
        settle(promise, BackendResult<QByteArray>::success(state->data));
    });
    return promise->future();
}

QFuture<std::optional<BackendSession>> LiveSupabaseClient::currentSession()
{
    // One read (and one refresh) serves every caller that asks meanwhile. A future takes
    // one continuation only, so each caller gets a promise of its own.
    // Without a backend there is no session to have, and the keyring is left alone.
    if (!isConfigured())
        return readyFuture(std::optional<BackendSession>());
    auto promise = startedPromise<std::optional<BackendSession>>();
    m_sessionWaiters.append(promise);
    // The caller was appended just above, so a size of 1 means that no read is under way; later
    // callers only queue up.
    if (m_sessionWaiters.size() == 1) {
        readSession().then(this, [this](const std::optional<BackendSession> &session) {
            // The list is emptied before anyone is answered: a continuation may call
            // currentSession() again, and it must find an empty list to start a new read.
            const auto waiters = std::exchange(m_sessionWaiters, {});
            for (const auto &waiter : waiters)
                settle(waiter, session);
        });
    }
    return promise->future();
}

QFuture<std::optional<BackendSession>> LiveSupabaseClient::readSession()
{
    auto promise = startedPromise<std::optional<BackendSession>>();
    m_sessions->retrieve(m_sessionKey).then(this, [this, promise](const SecretResult &read) {
        if (!read.succeeded())
            qCWarning(authLog, "Session could not be read: %s", qUtf8Printable(read.detail));
        // A sign-out could not remove this session. The removal is tried again, and the digest is
        // dropped only once that succeeds; until then it keeps blocking the session. The caller
        // gets no session either way.
        if (read.value && isSignedOut(*read.value)) {
            m_sessions->remove(m_sessionKey).then(this, [promise](const SecretResult &removed) {
                if (removed.succeeded())
                    SettingsStore::standard().remove(signedOutDigestKey);
                settle(promise, std::optional<BackendSession>());
            });
            return;
        }
        const std::optional<BackendSession> session =
            read.value ? BackendSession::decode(*read.value, Clock::nowUtc()) : std::nullopt;
        if (!session)
            return settle(promise, std::optional<BackendSession>());
        if (!session->needsRefresh(Clock::nowUtc()))
            return settle(promise, session);
        // The ageing session is not used as a fallback: if the refresh fails, the caller gets
        // none.
        refresh(*session).then(this, [promise](const std::optional<BackendSession> &fresh) { settle(promise, fresh); });
    });
    return promise->future();
}

QFuture<std::optional<BackendSession>> LiveSupabaseClient::refresh(const BackendSession &session)
{
    // No bearer is set, so the request goes out with the anonymous key; the refresh token in the
    // body is what identifies the session.
    Request request;
    request.method = "POST";
    request.url = endpoint(u"/auth/v1/token"_qs);
    request.url.setQuery(u"grant_type=refresh_token"_qs);
    request.contentType = "application/json";
    request.body = QJsonDocument(QJsonObject{{u"refresh_token"_qs, session.refreshToken}}).toJson(QJsonDocument::Compact);
    auto promise = startedPromise<std::optional<BackendSession>>();
    send(request).then(this, [this, promise](const BackendResult<QByteArray> &answer) {
        if (!answer.ok()) {
            qCInfo(authLog, "Session refresh failed (HTTP %d)", answer.error.httpStatus);
            // After status 0 or 500 the stored session stays and a later call tries again; after a
            // 400 it is removed below. Callers get no session in both cases.
            if (!isRefused(answer.error.httpStatus))
                return settle(promise, std::optional<BackendSession>());
            m_sessions->remove(m_sessionKey).then(this, [promise](const SecretResult &) {
                settle(promise, std::optional<BackendSession>());
            });
            return;
        }
        const std::optional<BackendSession> fresh = BackendSession::decode(*answer.value, Clock::nowUtc());
        if (!fresh) {
            qCWarning(authLog, "Session refresh answer could not be read");
            return settle(promise, std::optional<BackendSession>());
        }
        m_sessions->store(m_sessionKey, fresh->encode()).then(this, [promise, fresh](const SecretResult &stored) {
            if (!stored.succeeded())
                qCWarning(authLog, "Refreshed session could not be kept: %s", qUtf8Printable(stored.detail));
            // Answers with the new session even when it could not be stored: its tokens serve this
            // caller, although the store then still lacks them.
            settle(promise, fresh);
        });
    });
    return promise->future();
}

QFuture<std::optional<QUuid>> LiveSupabaseClient::currentUserId()
{
    // Goes through currentSession(), so asking for the id, or calling isAuthenticated(), may read
    // the store and refresh over the network.
    return currentSession().then(this, [](const std::optional<BackendSession> &session) {
        return session ? std::optional<QUuid>(session->userId) : std::nullopt;
    });
}

QFuture<bool> LiveSupabaseClient::isAuthenticated()
{
    return currentUserId().then(this, [](const std::optional<QUuid> &id) { return id.has_value(); });
}

QFuture<bool> LiveSupabaseClient::restoreSession()
{
    return currentSession().then(this, [](const std::optional<BackendSession> &session) { return session.has_value(); });
}

QFuture<BackendResult<AuthResult>> LiveSupabaseClient::keepSession(const BackendResult<QByteArray> &answer)
{
    if (!answer.ok())
        return readyFuture(BackendResult<AuthResult>::failure(answer.error));
    // A sign-in answer may arrive without its user, so the id can still be null here and is
    // checked below before anything is stored.
    std::optional<BackendSession> session = BackendSession::decode(*answer.value, Clock::nowUtc(), false);
    if (!session)
        return readyFuture(failed<AuthResult>(BackendErrors::badAnswer()));
    auto promise = startedPromise<BackendResult<AuthResult>>();
    auto store = [this, promise](const BackendSession &complete) {
        m_sessions->store(m_sessionKey, complete.encode()).then(this, [promise, complete](const SecretResult &stored) {
            // Unlike a refresh, a sign-in counts as failed when its session cannot be stored, and
            // success is reported only after the store has confirmed.
            if (!stored.succeeded())
                return settle(promise, failed<AuthResult>(BackendErrors::secretStoreText(stored)));
            settle(promise, BackendResult<AuthResult>::success({complete.userId, complete.email}));
        });
    };
    if (!session->userId.isNull()) {
        store(*session);
        return promise->future();
    }
    // A token answer without its user: ask who the token belongs to.
    Request request;
    request.url = endpoint(u"/auth/v1/user"_qs);
    // The token is passed by hand because this session is not in the store yet; sendAsUser() would
    // not find it.
    request.bearer = session->accessToken;
    request.userToken = true;
    send(request).then(this, [promise, store, tokens = *session](const BackendResult<QByteArray> &user) mutable {
        if (!user.ok())
            return settle(promise, BackendResult<AuthResult>::failure(user.error));
        const QJsonObject object = QJsonDocument::fromJson(*user.value).object();
        // A body that is not JSON, or a missing or malformed id, ends as a null QUuid and is
        // refused, so no session is stored without its user.
        tokens.userId = QUuid(object.value(u"id").toString());
        if (tokens.userId.isNull())
            return settle(promise, failed<AuthResult>(BackendErrors::badAnswer()));
        // The email is optional: without one, whatever the token answer held stays. A longer one
        // is cut to 320 characters.
        if (object.value(u"email").isString() && !object.value(u"email").toString().isEmpty())
            tokens.email = object.value(u"email").toString().left(320);
        store(tokens);
    });
    return promise->future();
}

QFuture<BackendResult<AuthResult>> LiveSupabaseClient::signInWithIdToken(const QString &idToken, const QString &nonce)
{
    Request request;
    request.method = "POST";
    request.url = endpoint(u"/auth/v1/token"_qs);
    request.url.setQuery(u"grant_type=id_token"_qs);
    request.contentType = "application/json";
    // The provider is fixed, so idToken has to come from that provider's sign-in; the nonce is
    // sent exactly as the caller gave it.
    request.body = QJsonDocument(QJsonObject{{u"provider"_qs, u"apple"_qs}, {u"id_token"_qs, idToken}, {u"nonce"_qs, nonce}})
                       .toJson(QJsonDocument::Compact);
    auto promise = startedPromise<BackendResult<AuthResult>>();
    send(request).then(this, [this, promise](const BackendResult<QByteArray> &answer) {
        // The caller is answered only after keepSession() has stored the session, so a
        // currentSession() call made after success can find it.
        keepSession(answer).then(this, [promise](const BackendResult<AuthResult> &kept) { settle(promise, kept); });
    });
    return promise->future();
}

bool LiveSupabaseClient::isSignedOut(const QByteArray &stored) const
{
    // Without a recorded digest no session counts as signed out.
    const std::optional<QString> digest = SettingsStore::standard().string(signedOutDigestKey);
    return digest && *digest == digestOf(stored);
}

QFuture<BackendResult<BackendDone>> LiveSupabaseClient::signOut()
{
    // The local session goes first: offline, or with the backend failing, the user is
    // still signed out here and the next start does not bring the session back. A session
    // the keyring would not remove is marked as signed out (never used again) and still
    // ended at the backend; the failure says that it was kept.
    auto promise = startedPromise<BackendResult<BackendDone>>();
    // Read before removing: the access token is still needed to end the session at the backend,
    // and the raw bytes to mark it if the removal fails.
    m_sessions->retrieve(m_sessionKey).then(this, [this, promise](const SecretResult &read) {
        const std::optional<BackendSession> session =
            read.value ? BackendSession::decode(*read.value, Clock::nowUtc()) : std::nullopt;
        const std::optional<QByteArray> stored = read.value;
        // Runs whether or not a session was read or could be decoded, so unreadable leftovers are
        // cleared as well.
        m_sessions->remove(m_sessionKey).then(this, [this, promise, session, stored](const SecretResult &removed) {
            std::optional<BackendError> kept;
            if (!removed.succeeded()) {
                qCWarning(authLog, "Signed-out session could not be removed: %s", qUtf8Printable(removed.detail));
                // Without the stored bytes there is nothing to take a digest of, so only the
                // failure is reported.
                if (stored)
                    SettingsStore::standard().setString(signedOutDigestKey, digestOf(*stored));
                kept = BackendError{L10n::format(u"error_sign_out_session_kept", {BackendErrors::secretStoreText(removed)}),
                                    0, true};
            }
            // No token means nothing to end at the backend; the result then depends on the removal
            // alone.
            if (!session) {
                return settle(promise, kept ? BackendResult<BackendDone>::failure(*kept)
                                            : BackendResult<BackendDone>::success({}));
            }
            Request request;
            request.method = "POST";
            request.url = endpoint(u"/auth/v1/logout"_qs);
            // Asks the backend to end all of the user's sessions, on other devices too, not just
            // this one.
            request.url.setQuery(u"scope=global"_qs);
            request.contentType = "application/json";
            // Taken from the copy read earlier: the store is normally empty by now, and
            // sendAsUser() would fall back to the anonymous key.
            request.bearer = session->accessToken;
            request.userToken = true;
            send(request).then(this, [promise, kept](const BackendResult<QByteArray> &answer) {
                if (!answer.ok())
                    qCInfo(authLog, "Sign-out at the backend failed (HTTP %d); signed out here", answer.error.httpStatus);
                // A session left in the store outranks the backend's answer, even a successful
                // one, because the user has to learn of it.
                if (kept)
                    return settle(promise, BackendResult<BackendDone>::failure(*kept));
                settle(promise, answer.ok() ? BackendResult<BackendDone>::success({})
                                            : BackendResult<BackendDone>::failure(answer.error));
            });
        });
    });
    return promise->future();
}

QFuture<BackendResult<BackendDone>> LiveSupabaseClient::deleteAccount()
{
    auto promise = startedPromise<BackendResult<BackendDone>>();
    // The account goes before the session, since the function is called with the user's token and
    // signOut() would remove it. If the function fails, the user stays signed in.
    invokeFunction(QString::fromLatin1(BackendConfig::Functions::deleteAccount), std::nullopt)
        .then(this, [this, promise](const BackendResult<QByteArray> &answer) {
            if (!answer.ok())
                return settle(promise, BackendResult<BackendDone>::failure(answer.error));
            signOut().then(this, [promise](const BackendResult<BackendDone> &out) { settle(promise, out); });
        });
    return promise->future();
}

QFuture<BackendResult<QByteArray>> LiveSupabaseClient::sendAsUser(Request request)
{
    if (!isConfigured())
        return readyFuture(failed<QByteArray>(BackendErrors::notConfigured()));
    auto promise = startedPromise<BackendResult<QByteArray>>();
    // The request is held by value and changed inside the callback, as the caller's own copy is
    // gone when the session arrives.
    currentSession().then(this, [this, promise, request](const std::optional<BackendSession> &session) mutable {
        // Without a session the request is still sent, with the anonymous key, and the backend
        // decides what that may do.
        if (session) {
            request.bearer = session->accessToken;
            request.userToken = true;
        }
        send(request).then(this, [promise](const BackendResult<QByteArray> &answer) { settle(promise, answer); });
    });
    return promise->future();
}

QFuture<BackendResult<QJsonArray>> LiveSupabaseClient::select(const QString &from, const QMap<QString, QString> &query)
{
    if (!isPlainName(from))
        return readyFuture(failed<QJsonArray>(BackendErrors::badName()));
    Request request;
    request.url = endpoint(u"/rest/v1/"_qs + from);
    // encodedQuery() has already encoded everything, so strict mode takes the text as it is and
    // does not try to repair it.
    request.url.setQuery(encodedQuery(tableQuery(query)), QUrl::StrictMode);
    return sendAsUser(request).then(this, [](const BackendResult<QByteArray> &answer) {
        if (!answer.ok())
            return BackendResult<QJsonArray>::failure(answer.error);
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(*answer.value, &error);
        // An empty body or a single object is refused as well: callers can rely on an array, which
        // may have no elements.
        if (error.error != QJsonParseError::NoError || !document.isArray())
            return failed<QJsonArray>(BackendErrors::badAnswer());
        return BackendResult<QJsonArray>::success(document.array());
    });
}

QFuture<BackendResult<BackendDone>> LiveSupabaseClient::insert(const QString &into, const QJsonArray &rows)
{
    if (!isPlainName(into))
        return readyFuture(failed<BackendDone>(BackendErrors::badName()));
    Request request;
    request.method = "POST";
    request.url = endpoint(u"/rest/v1/"_qs + into);
    request.contentType = "application/json";
    // Asks the backend not to send the inserted rows back, which is why success carries no data.
    request.headers.append(qMakePair(QByteArray("Prefer"), QByteArray("return=minimal")));
    // All rows travel in one request and share its one result.
    request.body = QJsonDocument(rows).toJson(QJsonDocument::Compact);
    return sendAsUser(request).then(this, [](const BackendResult<QByteArray> &answer) {
        return answer.ok() ? BackendResult<BackendDone>::success({}) : BackendResult<BackendDone>::failure(answer.error);
    });
}

QFuture<BackendResult<QByteArray>> LiveSupabaseClient::invokeFunction(const QString &name,
                                                                     const std::optional<QByteArray> &body,
                                                                     const QByteArray &contentType)
{
    if (!isPlainName(name))
        return readyFuture(failed<QByteArray>(BackendErrors::badName()));
    Request request;
    request.method = "POST";
    request.url = endpoint(u"/functions/v1/"_qs + name);
    // Without a body the JSON text "null" is sent, and the type is then fixed to JSON whatever
    // contentType says.
    request.body = body ? *body : QByteArray("null");
    request.contentType = body ? contentType : QByteArray("application/json");
    return sendAsUser(request);
}

QFuture<BackendResult<QString>> LiveSupabaseClient::downloadFile(const QString &bucket, const QString &path)
{
    // The name comes from outside: no folder steps, no hidden or odd names.
    const QStringList segments = path.split(u'/');
    // "2024/logo.png" passes, while "a/../b.png" and "a//b.png" do not. An empty path splits into
    // one empty segment and fails too, so last() below always has an element.
    const bool segmentsUsable = std::all_of(segments.cbegin(), segments.cend(), [](const QString &segment) {
        return !segment.isEmpty() && segment != u"." && segment != u"..";
    });
    if (!isPlainName(bucket) || !segmentsUsable || !isSafeFileName(segments.last()))
        return readyFuture(failed<QString>(BackendErrors::badName()));
    // Made at the first download and kept in a member, because the returned paths point into it
    // and a QTemporaryDir deletes its folder when destroyed.
    if (!m_downloads)
        m_downloads = std::make_unique<QTemporaryDir>(QDir::tempPath() + u"/tillwise-downloads-XXXXXX"_qs);
    if (!m_downloads->isValid())
        return readyFuture(failed<QString>(BackendErrors::fileNotWritten()));

    QString encoded = u"/storage/v1/object/authenticated/"_qs + QString::fromLatin1(QUrl::toPercentEncoding(bucket));
    // Each segment is encoded on its own so that the slashes between them remain separators: a
    // folder "my files" becomes "my%20files".
    for (const QString &segment : segments)
        encoded += u'/' + QString::fromLatin1(QUrl::toPercentEncoding(segment));
    // Only the last segment names the local file, so the folders of the remote path do not appear
    // here.
    const QString target = m_downloads->filePath(segments.last());
    // QSaveFile writes to a temporary file until commit(), so a broken download never appears
    // under the target name. The sink and the final step share it.
    auto file = std::make_shared<QSaveFile>(target);
    if (!file->open(QIODevice::WriteOnly))
        return readyFuture(failed<QString>(BackendErrors::fileNotWritten()));
    file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    Request request;
    request.url = endpoint(encoded);
    request.cap = maximumDownloadBytes;
    // A short write, as on a full disk, returns false; send() then stops the transfer and reports
    // that the file was not written.
    request.sink = [file](const QByteArray &chunk) { return file->write(chunk) == chunk.size(); };
    return sendAsUser(request).then(this, [file, target](const BackendResult<QByteArray> &answer) {
        if (!answer.ok()) {
            file->cancelWriting();
            return BackendResult<QString>::failure(answer.error);
        }
        // These are the last bytes, which send() read itself and did not pass to the sink. A
        // failed write here makes commit() fail, so its result needs no check of its own.
        if (!answer.value->isEmpty())
            file->write(*answer.value);
        if (!file->commit())
            return failed<QString>(BackendErrors::fileNotWritten());
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return BackendResult<QString>::success(target);
    });
}

QFuture<bool> LiveSupabaseClient::migrateLegacySessionIfNeeded(const QStringList &launchArguments,
                                                               AuthSessionStore *legacy)
{
    // A demonstration run must not touch stored sessions, and without a configured project there
    // is no session key worth moving to.
    if (hasScreenshotDemoArgument(launchArguments) || !isConfigured())
        return readyFuture(false);
    // This system never had another store: the migration finds nothing to move.
    static EphemeralSessionStorage none;
    return SessionStorageMigration::migrate(legacy ? *legacy : none, *m_sessions, m_sessionKey,
                                            SettingsStore::standard(), this);
}
