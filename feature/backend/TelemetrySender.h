#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QUrl>

class QNetworkAccessManager;

// Posts one telemetry report (JSON) to a configured endpoint and forgets it: no retry, no
// queue, the answer unread. An endpoint that is not https (plain http only on the
// loopback) or a missing key sends nothing. The key goes in the "X-Report-Key" header;
// a redirect to another origin is not followed (BackendNetwork). GUI thread.
class TelemetrySender final : public QObject
{
    Q_OBJECT

public:
    TelemetrySender(QUrl endpoint, QString key, QObject *parent = nullptr);

    bool isConfigured() const;
    void post(const QJsonObject &report);
    int sentCount() const { return m_sent; }

private:
    QUrl m_endpoint;
    QString m_key;
    QNetworkAccessManager *m_network = nullptr;
    int m_sent = 0;
};
