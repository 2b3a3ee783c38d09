#include "backend/LiveSupabaseClient.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QThread>
#include <QCoreApplication>

#include <memory>

namespace {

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
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Table and function names become path segments: letters, digits, "_" and "-" only.
bool isPlainName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'_' && c != u'-')
            return false;
    }
    return true;
}

template<typename T>
QFuture<T> ready(T value)
{
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}

} // namespace

LiveSupabaseClient::LiveSupabaseClient(QUrl projectURL, QString anonKey, SessionSource sessionSource, QObject *parent)
    : QObject(parent), m_projectURL(std::move(projectURL)), m_anonKey(std::move(anonKey)),
      m_sessionSource(std::move(sessionSource)), m_network(new QNetworkAccessManager(this))
{
    m_network->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    m_network->setTransferTimeout(transferTimeoutMilliseconds);
}

LiveSupabaseClient::~LiveSupabaseClient() = default;

LiveSupabaseClient &LiveSupabaseClient::shared()
{
    // Never released: it lives as long as the process.
    static LiveSupabaseClient *client = new LiveSupabaseClient(QUrl(qEnvironmentVariable("TILLWISE_BACKEND_URL")),
                                                               qEnvironmentVariable("TILLWISE_BACKEND_ANON_KEY"));
    return *client;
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
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

QString LiveSupabaseClient::sessionStorageKey(const QUrl &url)
{
    const QStringList labels = url.host().split(u'.', Qt::SkipEmptyParts);
    return u"sb-"_qs + labels.value(0) + u"-auth-token"_qs;
}

QUrlQuery LiveSupabaseClient::tableQuery(const QMap<QString, QString> &query)
{
    QUrlQuery items;
    items.addQueryItem(u"select"_qs, u"*"_qs);
    for (auto it = query.cbegin(); it != query.cend(); ++it) {
        if (it.key() == u"order" || it.key() == u"limit")
            continue;
        const QString &value = it.value();
        const qsizetype dot = value.indexOf(u'.');
        if (dot > 0 && filterOperators.contains(value.left(dot)))
            items.addQueryItem(it.key(), value);
        else
            items.addQueryItem(it.key(), u"eq."_qs + value);
    }
    if (query.contains(u"order"_qs)) {
        const QStringList pieces = query.value(u"order"_qs).split(u'.', Qt::SkipEmptyParts);
        if (!pieces.isEmpty()) {
            const bool descending = pieces.size() > 1 && pieces[1] == u"desc";
            items.addQueryItem(u"order"_qs, pieces[0] + (descending ? u".desc"_qs : u".asc"_qs) + u".nullslast"_qs);
        }
    }
    if (query.contains(u"limit"_qs)) {
        if (const auto limit = limitValue(query.value(u"limit"_qs)))
            items.addQueryItem(u"limit"_qs, QString::number(*limit));
    }
    return items;
}

QFuture<bool> LiveSupabaseClient::isAuthenticated()
{
    const std::optional<Session> session = m_sessionSource ? m_sessionSource() : std::nullopt;
    return ready(session.has_value() && !session->userId.isNull());
}

QFuture<BackendResult<QByteArray>> LiveSupabaseClient::send(const QByteArray &method, const QUrl &url,
                                                           const QByteArray &body, const QByteArray &contentType)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!isAllowedAddress(m_projectURL) || m_anonKey.isEmpty())
        return ready(BackendResult<QByteArray>::failure({u"The backend is not configured."_qs, 0}));

    QNetworkRequest request(url);
    request.setRawHeader("apikey", m_anonKey.toUtf8());
    const std::optional<Session> session = m_sessionSource ? m_sessionSource() : std::nullopt;
    const QString bearer = session && !session->accessToken.isEmpty() ? session->accessToken : m_anonKey;
    request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
    request.setRawHeader("Accept", "application/json");
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);

    QNetworkReply *reply = method == "GET" ? m_network->get(request) : m_network->post(request, body);
    auto promise = std::make_shared<QPromise<BackendResult<QByteArray>>>();
    promise->start();
    QFuture<BackendResult<QByteArray>> future = promise->future();
    connect(reply, &QNetworkReply::finished, this, [reply, promise] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray data = reply->readAll();
        if (reply->error() != QNetworkReply::NoError && status == 0) {
            promise->addResult(BackendResult<QByteArray>::failure({reply->errorString(), 0}));
        } else if (status < 200 || status > 299) {
            promise->addResult(BackendResult<QByteArray>::failure(
                {QStringLiteral("The backend answered with HTTP status %1.").arg(status), status}));
        } else {
            promise->addResult(BackendResult<QByteArray>::success(data));
        }
        promise->finish();
    });
    return future;
}

QFuture<BackendResult<QJsonArray>> LiveSupabaseClient::select(const QString &from, const QMap<QString, QString> &query)
{
    if (!isPlainName(from))
        return ready(BackendResult<QJsonArray>::failure({u"No such table."_qs, 0}));
    QUrl url = m_projectURL;
    url.setPath(url.path(QUrl::FullyDecoded).chopped(url.path().endsWith(u'/') ? 1 : 0) + u"/rest/v1/"_qs + from);
    url.setQuery(tableQuery(query));
    auto promise = std::make_shared<QPromise<BackendResult<QJsonArray>>>();
    promise->start();
    QFuture<BackendResult<QJsonArray>> future = promise->future();
    send("GET", url, {}, {}).then(this, [promise](const BackendResult<QByteArray> &answer) {
        if (!answer.ok()) {
            promise->addResult(BackendResult<QJsonArray>::failure(answer.error));
        } else {
            QJsonParseError error{};
            const QJsonDocument document = QJsonDocument::fromJson(*answer.value, &error);
            if (error.error != QJsonParseError::NoError || !document.isArray())
                promise->addResult(BackendResult<QJsonArray>::failure({u"The backend's answer is not a list of rows."_qs, 0}));
            else
                promise->addResult(BackendResult<QJsonArray>::success(document.array()));
        }
        promise->finish();
    });
    return future;
}

QFuture<BackendResult<QByteArray>> LiveSupabaseClient::invokeFunction(const QString &name,
                                                                     const std::optional<QByteArray> &body,
                                                                     const QByteArray &contentType)
{
    if (!isPlainName(name))
        return ready(BackendResult<QByteArray>::failure({u"No such function."_qs, 0}));
    QUrl url = m_projectURL;
    url.setPath(url.path(QUrl::FullyDecoded).chopped(url.path().endsWith(u'/') ? 1 : 0) + u"/functions/v1/"_qs + name);
    if (!body)
        return send("POST", url, "null", "application/json");
    return send("POST", url, *body, contentType);
}
