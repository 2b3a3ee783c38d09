#pragma once

#include <QByteArray>
#include <QFutureWatcher>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class SpendingFactSheet;

// The client of a language-model server that speaks the OpenAI-compatible HTTP API (a
// local model server on this machine or the user's network): the model list and one
// chat completion over a question and a fact sheet. One request per call, no retry, no
// history, nothing streamed, nothing logged. Only http and https addresses are used;
// redirects are never followed (a 3xx is a failure), so the figures go nowhere but the
// address the user gave. Every call has a total time-out of its own and a cap on the
// answer's size. GUI thread (the thread of the network manager), which must outlive the
// client and its calls; a body that arrived is read (JSON, trimming) in the thread pool,
// so an answer up to the cap holds the window no longer than its pieces take to arrive.
class LocalLLMClient
{
public:
    struct Endpoint
    {
        QUrl baseURL;
        QString model;

        // http://localhost:11434/v1 and http://localhost:1234/v1.
        static const QUrl &ollamaDefault();
        static const QUrl &lmStudioDefault();

        // Whether the address names this machine: the host "localhost" or a loopback
        // address (127.0.0.0/8, ::1). Everything else, names on the local network
        // included, is off this machine.
        bool isLocal() const { return isLocalAddress(baseURL); }
        static bool isLocalAddress(const QUrl &url);

        // {"baseURL": text, "model": text}; none when a key is missing or not text.
        QJsonObject toJson() const;
        static std::optional<Endpoint> fromJson(const QJsonObject &json);

        bool operator==(const Endpoint &) const = default;
    };

    // The client's own failures; each has a text in the user's language.
    struct Failure
    {
        // interrupted: the server was reached and began its answer, then the connection
        // ended before the answer did.
        enum class Kind { httpStatus, notReachable, noModels, emptyResponse, interrupted };
        Kind kind = Kind::notReachable;
        int code = 0;  // httpStatus only

        static Failure httpStatus(int code) { return {Kind::httpStatus, code}; }
        static Failure notReachable() { return {Kind::notReachable, 0}; }
        static Failure noModels() { return {Kind::noModels, 0}; }
        static Failure emptyResponse() { return {Kind::emptyResponse, 0}; }
        static Failure interrupted() { return {Kind::interrupted, 0}; }
        QString description() const;
        bool operator==(const Failure &) const = default;
    };

    // Why a call gave no result: one of the failures above, or an address other than
    // http(s) (nothing sent), an answer that is no readable reply, one over the size cap,
    // a cancel by the caller, or another transport error (with Qt's text).
    struct Error
    {
        enum class Kind { failure, unsupportedAddress, undecodable, tooLarge, cancelled, transport };
        Kind kind = Kind::failure;
        Failure failure;
        QString transportText;

        static Error of(Failure failure) { return {Kind::failure, failure, {}}; }
        static Error of(Kind kind, QString text = {}) { return {kind, {}, std::move(text)}; }
        QString description() const;
        bool operator==(const Error &) const = default;
    };

    static constexpr std::chrono::milliseconds listTimeout{5000};
    static constexpr std::chrono::milliseconds chatTimeout{120000};
    static constexpr qint64 listSizeLimit = 1 << 20;
    static constexpr qint64 chatSizeLimit = 8 << 20;

    explicit LocalLLMClient(QNetworkAccessManager &network);

    // Replaces the model list's time-out (tests).
    void setListTimeout(std::chrono::milliseconds timeout) { m_listTimeout = timeout; }

    class Call;
    // GET <base>/models. The call reports the ids sorted by code point, never empty.
    Call *listModels(const QUrl &baseURL, QObject *parent = nullptr);
    // POST <base>/chat/completions with the system text and the question. The call
    // reports the answer, trimmed, never empty.
    Call *chat(const QString &question, const SpendingFactSheet &facts, const QString &language,
               const Endpoint &endpoint, std::chrono::milliseconds timeout, QObject *parent = nullptr);

    // The base address with `path` appended as path components; a trailing slash on the
    // base makes no difference.
    static QUrl joined(const QUrl &base, const QString &path);
    // The system message: fixed English instructions, the reply language and the lines.
    static QString systemText(const QString &language, const QStringList &factLines);
    // The request body: compact JSON of model, the two messages, temperature 0.2, no stream.
    static QByteArray chatBody(const QString &model, const QString &systemText, const QString &question);
    // Whether an address may be sent to at all: http or https with a host.
    static bool isSupportedAddress(const QUrl &url);

private:
    QNetworkAccessManager &m_network;
    std::chrono::milliseconds m_listTimeout = listTimeout;
};

// One running request of the client. Reports once, through finished(), on the thread
// that made it; cancel() before that aborts the request (the connection is closed) and
// reports Error::Kind::cancelled. Owned by its parent; deleting it aborts the request
// without a report.
class LocalLLMClient::Call : public QObject
{
    Q_OBJECT

public:
    enum class Operation { listModels, chat };

    ~Call() override;

    Operation operation() const { return m_operation; }
    bool isFinished() const { return m_finished; }
    // After finished(): exactly one of these is set.
    const std::optional<QStringList> &models() const { return m_models; }
    const std::optional<QString> &answer() const { return m_answer; }
    const std::optional<Error> &error() const { return m_error; }

    void cancel();

Q_SIGNALS:
    void finished();

private:
    friend class LocalLLMClient;
    Call(Operation operation, qint64 sizeLimit, QObject *parent);
    void start(QNetworkReply *reply, std::chrono::milliseconds timeout);
    void failBeforeSending(Error error);
    void replyFinished();
    void finish(std::optional<Error> error);
    // What a body reads as; pure, any thread.
    struct Decoded
    {
        std::optional<QStringList> models;
        std::optional<QString> answer;
        std::optional<Error> error;
    };
    static Decoded decodeModels(const QByteArray &body);
    static Decoded decodeAnswer(const QByteArray &body);

    Operation m_operation;
    qint64 m_sizeLimit;
    QPointer<QNetworkReply> m_reply;
    QTimer m_timer;
    QByteArray m_body;
    enum class Stop { none, timedOut, cancelled, tooLarge };
    Stop m_stop = Stop::none;
    bool m_finished = false;
    std::optional<QStringList> m_models;
    std::optional<QString> m_answer;
    std::optional<Error> m_error;
};
