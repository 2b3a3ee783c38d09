/*
 * Shows and withdraws desktop notifications through blocking D-Bus calls. add() keeps the id the
 * server gives for each identifier in m_shown; a later add() sends it back to replace that
 * notification, and remove() uses it to close it. Permission is derived from whether a
 * notification server is on the bus or can be started by it.
 */
#include "platform/NotificationCenter.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QVariantMap>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
constexpr int callTimeoutMs = 5000;

// Holds up the calling thread for the reply, for at most callTimeoutMs. A failure comes back as an
// error message, which callers see as an invalid QDBusReply.
QDBusMessage call(const QString &method, const QVariantList &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, callTimeoutMs);
}

} // namespace

// Never answers `denied`: without a bus or a server the state is just not determined.
NotificationCenter::Authorization DBusNotificationCenter::authorizationStatus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return Authorization::notDetermined;
    const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(service);
    if (registered.isValid() && registered.value())
        return Authorization::authorized;
    // A server started on demand is there as soon as it is asked for.
    const QDBusReply<QStringList> activatable = bus.interface()->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(service) ? Authorization::authorized
                                                                          : Authorization::notDetermined;
}

bool DBusNotificationCenter::requestAuthorization(QString *error)
{
    // The desktop asks no permission: a notification server on the bus is the consent.
    const bool present = authorizationStatus() == Authorization::authorized;
    if (!present && error)
        *error = QDBusConnection::sessionBus().lastError().message();
    return present;
}

QStringList DBusNotificationCenter::capabilities()
{
    const QDBusReply<QStringList> reply = call(QStringLiteral("GetCapabilities"));
    return reply.isValid() ? reply.value() : QStringList();
}

std::optional<QString> DBusNotificationCenter::add(const Request &request)
{
    QVariantMap hints;
    hints.insert(QStringLiteral("category"), request.category);
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("tillwise"));
    // Id 0 asks the server for a new notification. If the first add() of an identifier is answered
    // with 7, the next one sends 7 and replaces it.
    const uint replaces = m_shown.value(request.identifier, 0);
    // The C++ types of these values decide the D-Bus signature, so the id must stay a uint and the
    // timeout an int. The -1 leaves the display time to the server.
    const QDBusReply<uint> reply =
        call(QStringLiteral("Notify"), {QStringLiteral("Tillwise"), replaces, QString(), request.title, request.body,
                                        QStringList(), hints, -1});
    if (!reply.isValid())
        return reply.error().message();
    // Stored on each success, since the server may answer with another id than the one sent.
    m_shown.insert(request.identifier, reply.value());
    return std::nullopt;
}

void DBusNotificationCenter::remove(const QStringList &identifiers)
{
    // Identifiers without a stored id are skipped. The entry is dropped whatever the server
    // answers, so a later add() starts afresh with id 0.
    for (const QString &identifier : identifiers) {
        const auto it = m_shown.constFind(identifier);
        if (it == m_shown.cend())
            continue;
        call(QStringLiteral("CloseNotification"), {it.value()});
        m_shown.remove(identifier);
    }
}
