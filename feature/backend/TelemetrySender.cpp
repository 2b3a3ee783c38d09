/*
 * Sends one JSON report per call as an HTTP POST and passes the outcome to the caller's callback.
 * Address and key are checked on every call, so an unconfigured sender answers false at once and
 * touches no network.
 */
#include "backend/TelemetrySender.h"

#include "backend/BackendNetwork.h"
#include "backend/LiveSupabaseClient.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

TelemetrySender::TelemetrySender(QUrl endpoint, QString key, QObject *parent)
    : QObject(parent), m_endpoint(std::move(endpoint)), m_key(std::move(key))
{
}

bool TelemetrySender::isConfigured() const
{
    return LiveSupabaseClient::isAllowedAddress(m_endpoint) && !m_key.isEmpty();
}

void TelemetrySender::post(const QJsonObject &report, std::function<void(bool)> taken)
{
    if (!isConfigured()) {
        if (taken)
            taken(false);
        return;
    }
    if (!m_network)
        m_network = BackendNetwork::makeManager(this);
    QNetworkRequest request(m_endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    request.setRawHeader("X-Report-Key", m_key.toUtf8());
    QNetworkReply *reply = m_network->post(request, QJsonDocument(report).toJson(QJsonDocument::Compact));
    connect(reply, &QNetworkReply::finished, reply, [reply, taken = std::move(taken)] {
        if (taken) {
            // With no HTTP answer the attribute is empty and reads as 0, which fails the 2xx test.
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            taken(reply->error() == QNetworkReply::NoError && status >= 200 && status < 300);
        }
        reply->deleteLater();
    });
    // Counts the posts handed to the network, whatever comes back; refused ones returned earlier.
    ++m_sent;
}
