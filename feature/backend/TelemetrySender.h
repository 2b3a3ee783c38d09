#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

// Posts one telemetry report (JSON) to a configured endpoint: no retry, no queue; the
// answer is read only to tell `taken` whether the endpoint took the report (a 2xx). An endpoint that is not https (plain http only on the
// loopback) or a missing key sends nothing. The key goes in the "X-Report-Key" header;
// a redirect to another origin is not followed (BackendNetwork). GUI thread.
class TelemetrySender final : public QObject
{
    Q_OBJECT

public:
    TelemetrySender(QUrl endpoint, QString key, QObject *parent = nullptr);

    bool isConfigured() const;
    // `taken`, when given, is called once on this thread: true when the endpoint answered
    // 2xx, false on any other answer, a network failure, or when nothing could be sent.
    void post(const QJsonObject &report, std::function<void(bool)> taken = {});
    int sentCount() const { return m_sent; }

private:
    QUrl m_endpoint;
    QString m_key;
    QNetworkAccessManager *m_network = nullptr;
    int m_sent = 0;
};
