/*
 * Makes a QNetworkAccessManager owned by `parent`, with redirect and timeout rules set before a
 * request can use it.
 */
#include "backend/BackendNetwork.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>

QNetworkAccessManager *BackendNetwork::makeManager(QObject *parent)
{
    auto *network = new QNetworkAccessManager(parent);
    network->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    network->setTransferTimeout(defaultTransferTimeoutMilliseconds);
    return network;
}
