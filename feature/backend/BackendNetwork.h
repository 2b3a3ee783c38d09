#pragma once

class QNetworkAccessManager;
class QObject;

// The network access of every client that talks to a configured endpoint (the backend,
// telemetry): a redirect is followed only within the same scheme, host and port, so a
// key, token or report never reaches another origin; a transfer that stalls for 30
// seconds is given up. GUI thread, like the manager it makes.
namespace BackendNetwork {

inline constexpr int defaultTransferTimeoutMilliseconds = 30000;

QNetworkAccessManager *makeManager(QObject *parent);

} // namespace BackendNetwork
