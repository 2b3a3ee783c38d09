/*
 * Builds HTTP requests to a language-model server and turns each reply into a model list, an
 * answer or one error. The client checks the address and makes the request, then hands the network
 * reply to a Call that owns it from there. A Call notes in m_stop why it aborts before it aborts,
 * since replyFinished() reads that reason first and only then looks at status, network error and
 * body. A complete body is decoded in the thread pool and its result comes back to the call's
 * thread. Outcomes meet in finish(), which lets only the first one through.
 */
#include "assistant/LocalLLMClient.h"

#include "assistant/SpendingFactSheet.h"
#include "core/Trim.h"
#include "localization/L10n.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace {

// Code-point order: UTF-16 order differs where a surrogate pair meets U+E000...U+FFFF.
bool codePointLess(const QString &a, const QString &b)
{
    // U+1F600 is stored in UTF-16 as a pair starting with D83D, which would sort before U+E000; as
    // whole code points it sorts after.
    const QList<uint> ua = a.toUcs4();
    const QList<uint> ub = b.toUcs4();
    return std::lexicographical_compare(ua.cbegin(), ua.cend(), ub.cbegin(), ub.cend());
}

// Errors where the connection was not made or was lost. RemoteHostClosedError can also come midway
// through an answer, so replyFinished() still checks whether anything had arrived.
bool isUnreachable(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return true;
    default:
        return false;
    }
}

} // namespace

const QUrl &LocalLLMClient::Endpoint::ollamaDefault()
{
    static const QUrl url(QStringLiteral("http://localhost:11434/v1"));
    return url;
}

const QUrl &LocalLLMClient::Endpoint::lmStudioDefault()
{
    static const QUrl url(QStringLiteral("http://localhost:1234/v1"));
    return url;
}

bool LocalLLMClient::Endpoint::isLocalAddress(const QUrl &url)
{
    QString host = url.host(QUrl::FullyEncoded).toLower();
    if (host.isEmpty())
        return false;
    if (host == u"localhost")
        return true;
    // QHostAddress parses an IPv6 address only without the brackets a URL puts around it: [::1]
    // has to become ::1.
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

QJsonObject LocalLLMClient::Endpoint::toJson() const
{
    return {{QStringLiteral("baseURL"), baseURL.toString()}, {QStringLiteral("model"), model}};
}

// Checks types and URL validity only. An empty model name passes, and so does a scheme such as
// ftp, which isSupportedAddress() turns down when a request is made.
std::optional<LocalLLMClient::Endpoint> LocalLLMClient::Endpoint::fromJson(const QJsonObject &json)
{
    const QJsonValue base = json.value(u"baseURL");
    const QJsonValue model = json.value(u"model");
    if (!base.isString() || !model.isString())
        return std::nullopt;
    const QUrl url(base.toString());
    if (!url.isValid())
        return std::nullopt;
    return Endpoint{url, model.toString()};
}

QString LocalLLMClient::Failure::description() const
{
    switch (kind) {
    case Kind::httpStatus: return L10n::mac_ai_http_error(code);
    case Kind::notReachable: return L10n::mac_ai_not_reachable();
    case Kind::noModels: return L10n::mac_ai_no_models();
    case Kind::emptyResponse: return L10n::mac_ai_empty_response();
    case Kind::interrupted: return L10n::mac_ai_answer_interrupted();
    }
    return L10n::mac_ai_not_reachable();
}

QString LocalLLMClient::Error::description() const
{
    // A cancel and a transport error share one text. For a cancel before sending or during
    // decoding, transportText is empty.
    switch (kind) {
    case Kind::failure: return failure.description();
    case Kind::unsupportedAddress: return L10n::mac_ai_unsupported_address();
    case Kind::undecodable: return L10n::mac_ai_unreadable_answer();
    case Kind::tooLarge: return L10n::mac_ai_answer_too_large();
    case Kind::cancelled:
    case Kind::transport: return L10n::mac_ai_request_failed(transportText);
    }
    return L10n::mac_ai_request_failed(transportText);
}

LocalLLMClient::LocalLLMClient(QNetworkAccessManager &network)
    : m_network(network)
{
}

// Strips every trailing slash before adding one: base path /v1/ with "models" gives /v1/models,
// and a base without a path gives /models.
QUrl LocalLLMClient::joined(const QUrl &base, const QString &path)
{
    QUrl url = base;
    QString basePath = url.path();
    while (basePath.endsWith(u'/'))
        basePath.chop(1);
    url.setPath(basePath + u'/' + path);
    return url;
}

bool LocalLLMClient::isSupportedAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // isValid() alone also accepts relative and file URLs, hence the tests of scheme and host.
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

QString LocalLLMClient::systemText(const QString &language, const QStringList &factLines)
{
    return QStringLiteral("You are a personal finance assistant for a Belgian budgeting app.\n\n"
                          "Answer ONLY from the figures below. They are already calculated \u2014 never add, subtract "
                          "or re-derive them, and never invent a number that is not present. If the figures do not "
                          "answer the question, say so plainly and name what is missing.\n\nReply in ")
        + language
        + QStringLiteral(", in at most three sentences. Amounts are euros, written like \u20ac1.234,56.\n\n"
                         "FIGURES FOR THE PERIOD IN VIEW\n")
        + factLines.join(u'\n');
}

QByteArray LocalLLMClient::chatBody(const QString &model, const QString &systemText, const QString &question)
{
    const QJsonArray messages{QJsonObject{{QStringLiteral("role"), QStringLiteral("system")},
                                          {QStringLiteral("content"), systemText}},
                              QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                          {QStringLiteral("content"), question}}};
    const QJsonObject body{{QStringLiteral("model"), model},
                           {QStringLiteral("messages"), messages},
                           {QStringLiteral("temperature"), 0.2},
                           {QStringLiteral("stream"), false}};
    // QJsonObject keeps its keys sorted, so the text starts with "messages" whatever the order
    // above, and equal input gives equal bytes.
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

namespace {

QNetworkRequest plainRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    // A redirect would carry the figures to an address the user never chose.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Neither figures nor answers are to be left in a cache, and the model list has to show what
    // the server offers now.
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Qt's own time-out would look like a cancel; the call keeps the total time itself.
    request.setTransferTimeout(0);
    return request;
}

} // namespace

// Returns a call even for a refused address, so the caller can connect to finished() in either
// case. Nothing here deletes a finished call: without a parent, that is up to the caller.
LocalLLMClient::Call *LocalLLMClient::listModels(const QUrl &baseURL, QObject *parent)
{
    auto *call = new Call(Call::Operation::listModels, listSizeLimit, parent);
    if (!isSupportedAddress(baseURL)) {
        call->failBeforeSending(Error::of(Error::Kind::unsupportedAddress));
        return call;
    }
    call->start(m_network.get(plainRequest(joined(baseURL, QStringLiteral("models")))), m_listTimeout);
    return call;
}

LocalLLMClient::Call *LocalLLMClient::chat(const QString &question, const SpendingFactSheet &facts,
                                           const QString &language, const Endpoint &endpoint,
                                           std::chrono::milliseconds timeout, QObject *parent)
{
    auto *call = new Call(Call::Operation::chat, chatSizeLimit, parent);
    if (!isSupportedAddress(endpoint.baseURL)) {
        call->failBeforeSending(Error::of(Error::Kind::unsupportedAddress));
        return call;
    }
    QNetworkRequest request = plainRequest(joined(endpoint.baseURL, QStringLiteral("chat/completions")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // The figures are copied into the body here, so the fact sheet need not outlive this function.
    const QByteArray body = chatBody(endpoint.model, systemText(language, facts.lines), question);
    call->start(m_network.post(request, body), timeout);
    return call;
}

LocalLLMClient::Call::Call(Operation operation, qint64 sizeLimit, QObject *parent)
    : QObject(parent), m_operation(operation), m_sizeLimit(sizeLimit)
{
    m_timer.setSingleShot(true);
}

LocalLLMClient::Call::~Call()
{
    if (m_reply) {
        // abort() emits the reply's finished() at once; still connected, that would run
        // replyFinished() on an object being destroyed.
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
        delete m_reply;
    }
}

void LocalLLMClient::Call::start(QNetworkReply *reply, std::chrono::milliseconds timeout)
{
    m_reply = reply;
    reply->setParent(this);
    // Refuses an oversized answer by its announced length, before the body is downloaded: the chat
    // cap is 8 << 20 = 8388608 bytes, so a Content-Length of 9000000 stops here. The header may be
    // missing, so readyRead counts the bytes too.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_sizeLimit && m_stop == Stop::none) {
            // Set before abort(), which runs replyFinished() before it returns. That clears
            // m_reply and may let a slot delete this call, so nothing here may touch members after
            // abort().
            m_stop = Stop::tooLarge;
            m_reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, [this] {
        m_body += m_reply->readAll();
        // A body of exactly the limit is accepted. The test of m_stop keeps the first stop reason
        // from being overwritten.
        if (m_body.size() > m_sizeLimit && m_stop == Stop::none) {
            m_stop = Stop::tooLarge;
            m_reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, &Call::replyFinished);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_reply && m_stop == Stop::none) {
            m_stop = Stop::timedOut;
            m_reply->abort();
        }
    });
    // Started once and not restarted by arriving data, so it limits the whole transfer, not the
    // gaps between pieces.
    m_timer.start(timeout);
}

// If the call is deleted first, the pending shot goes with it. If it is cancelled first, cancel()
// reports at once and m_finished makes the later report a no-op.
void LocalLLMClient::Call::failBeforeSending(Error error)
{
    // Reported from the event loop, like every other outcome.
    QTimer::singleShot(0, this, [this, error] { finish(error); });
}

// With a reply running, the report comes through abort() and replyFinished(). Without one, either
// before a refused address is reported or while a body is decoded, it finishes directly. Both ways
// finished() is emitted before cancel() returns.
void LocalLLMClient::Call::cancel()
{
    if (m_finished || m_stop != Stop::none)
        return;
    m_stop = Stop::cancelled;
    if (m_reply)
        m_reply->abort();
    else
        finish(Error::of(Error::Kind::cancelled));
}

void LocalLLMClient::Call::replyFinished()
{
    m_timer.stop();
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    // The call may be deleted from its finished() slot: the reply must not die with it
    // inside its own signal.
    reply->setParent(nullptr);
    reply->deleteLater();
    // Comes before status and error, because an abort gives the reply the same cancel error
    // whatever its reason was.
    switch (m_stop) {
    case Stop::timedOut: return finish(Error::of(Failure::notReachable()));
    case Stop::cancelled: return finish(Error::of(Error::Kind::cancelled, reply->errorString()));
    case Stop::tooLarge: return finish(Error::of(Error::Kind::tooLarge));
    case Stop::none: break;
    }
    m_body += reply->readAll();
    // Tested before error(), since Qt reports 4xx and 5xx as network errors too: a 404 becomes
    // httpStatus(404) and not a transport text. An unfollowed redirect such as 302 ends here as
    // well.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != 200)
        return finish(Error::of(Failure::httpStatus(status.toInt())));
    if (reply->error() != QNetworkReply::NoError) {
        // An answer begun (its status line or some of its bytes came) was cut off: the
        // server was reached.
        if (isUnreachable(reply->error()))
            return finish(Error::of(status.isValid() || !m_body.isEmpty() ? Failure::interrupted()
                                                                         : Failure::notReachable()));
        return finish(Error::of(Error::Kind::transport, reply->errorString()));
    }
    if (!status.isValid())
        return finish(Error::of(m_operation == Operation::listModels ? Failure::httpStatus(-1) : Failure::notReachable()));
    // An answer of megabytes takes longer to read than a frame: the pool reads it, from
    // a body of its own, so the call may go meanwhile.
    auto *decoding = new QFutureWatcher<Decoded>(this);
    // Connected before setFuture(), so that a decode that ends quickly is not missed.
    connect(decoding, &QFutureWatcher<Decoded>::finished, this, [this, decoding] {
        Decoded decoded = decoding->result();
        decoding->deleteLater();
        // The call was cancelled while decoding: the result is dropped, so no models or answer
        // appear beside the error.
        if (m_finished)
            return;
        m_models = std::move(decoded.models);
        m_answer = std::move(decoded.answer);
        finish(std::move(decoded.error));
    });
    QByteArray body = std::exchange(m_body, QByteArray());
    decoding->setFuture(QtConcurrent::run(m_operation == Operation::listModels ? &Call::decodeModels : &Call::decodeAnswer,
                                          std::move(body)));
}

LocalLLMClient::Call::Decoded LocalLLMClient::Call::decodeModels(const QByteArray &body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // After a parse failure the document is empty and this lookup gives undefined, so one test
    // below covers every malformed shape.
    const QJsonValue data = document.object().value(u"data");
    if (parseError.error != QJsonParseError::NoError || !document.isObject() || !data.isArray())
        return {{}, {}, Error::of(Error::Kind::undecodable)};
    QStringList ids;
    for (const QJsonValue &entry : data.toArray()) {
        const QJsonValue id = entry.toObject().value(u"id");
        // One entry without a text id rejects the whole list, so a partial list is not passed off
        // as complete.
        if (!entry.isObject() || !id.isString())
            return {{}, {}, Error::of(Error::Kind::undecodable)};
        ids.append(id.toString());
    }
    std::sort(ids.begin(), ids.end(), codePointLess);
    // An empty data array is well formed, so it counts as noModels and not as undecodable.
    if (ids.isEmpty())
        return {{}, {}, Error::of(Failure::noModels())};
    return {ids, {}, {}};
}

// Checks the shape of every choice but uses the text of the first alone.
LocalLLMClient::Call::Decoded LocalLLMClient::Call::decodeAnswer(const QByteArray &body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    const QJsonValue choices = document.object().value(u"choices");
    if (parseError.error != QJsonParseError::NoError || !document.isObject() || !choices.isArray())
        return {{}, {}, Error::of(Error::Kind::undecodable)};
    std::optional<QString> first;
    bool isFirst = true;
    for (const QJsonValue &choice : choices.toArray()) {
        const QJsonValue message = choice.toObject().value(u"message");
        if (!choice.isObject() || !message.isObject())
            return {{}, {}, Error::of(Error::Kind::undecodable)};
        const QJsonValue content = message.toObject().value(u"content");
        // Missing or null content is allowed and leads to emptyResponse; a number or an object
        // there makes the reply undecodable.
        if (!content.isUndefined() && !content.isNull() && !content.isString())
            return {{}, {}, Error::of(Error::Kind::undecodable)};
        // Text in a later choice does not stand in for the first: null content followed by "Hi"
        // still gives emptyResponse.
        if (isFirst && content.isString())
            first = content.toString();
        isFirst = false;
    }
    const QString answer = trimmedPlatform(first.value_or(QString()));
    if (answer.isEmpty())
        return {{}, {}, Error::of(Failure::emptyResponse())};
    return {{}, answer, {}};
}

void LocalLLMClient::Call::finish(std::optional<Error> error)
{
    if (m_finished)
        return;
    // Set before the signal, so a slot that calls cancel() changes nothing.
    m_finished = true;
    m_timer.stop();
    m_error = std::move(error);
    // Has to stay last, because a slot may delete the call.
    Q_EMIT finished();
}
