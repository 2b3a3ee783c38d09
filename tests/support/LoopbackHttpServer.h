#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QTcpServer;
class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 at a free port, for tests of network clients.
// Each request is answered by the handler and the connection closed; a response may
// instead come late, never, not at all (the connection dropped) or malformed (raw bytes
// that are no HTTP answer). Main thread only.
class LoopbackHttpServer : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray method;
        QByteArray target;   // path and query as sent
        QHash<QByteArray, QByteArray> headers;  // names lower-cased
        QByteArray body;

        QByteArray path() const { return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')); }
        QByteArray query() const { return target.indexOf('?') < 0 ? QByteArray() : target.mid(target.indexOf('?') + 1); }
    };
    struct Response
    {
        int status = 200;
        QByteArray body {};
        QByteArray contentType = "application/json";
        QList<QPair<QByteArray, QByteArray>> headers {};
        int delayMs = 0;     // answer this long after the request arrived
        bool hang = false;   // never answer; the connection stays open until the client closes it
        bool drop = false;   // close the connection without a word
        QByteArray raw {};   // when set: these bytes as the whole answer (a malformed one), then close
    };
    using Handler = std::function<Response(const Request &)>;

    explicit LoopbackHttpServer(Handler handler, QObject *parent = nullptr);
    ~LoopbackHttpServer() override;

    quint16 port() const;
    // "http://127.0.0.1:<port>" followed by `path`.
    QUrl url(const QString &path = QString()) const;
    const QList<Request> &requests() const { return m_requests; }
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // Connections the client closed before they were answered.
    int closedByClient() const { return m_closedByClient; }

private:
    void serve(QTcpSocket *socket);

    Handler m_handler;
    QTcpServer *m_server;
    QList<Request> m_requests;
    int m_closedByClient = 0;
};
