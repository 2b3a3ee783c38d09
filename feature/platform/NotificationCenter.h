#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The desktop's notification service. A notification is shown at once; one shown again
// under the same identifier replaces the earlier one instead of stacking. It schedules
// nothing: timed notifications are the caller's (see RitualScheduler). GUI thread.
class NotificationCenter
{
public:
    enum class Authorization { notDetermined = 0, denied = 1, authorized = 2 };

    struct Request
    {
        QString identifier;
        QString category;
        QString title;
        QString body;  // as the server shall show it (escaped already where it reads markup)
        bool operator==(const Request &) const = default;
    };

    virtual ~NotificationCenter() = default;
    virtual Authorization authorizationStatus() = 0;
    // Asks for permission to show notifications; true when granted. An error text, when
    // the request failed, in `error`.
    virtual bool requestAuthorization(QString *error) = 0;
    // What the server can do ("body-markup", "actions", ...).
    virtual QStringList capabilities() = 0;
    // None when shown, else the reason it was not.
    virtual std::optional<QString> add(const Request &request) = 0;
    // Takes away what is shown under these identifiers.
    virtual void remove(const QStringList &identifiers) = 0;
    // No badge on the desktop: nothing to do unless a centre has one.
    virtual void setBadgeCount(int) {}
};

// org.freedesktop.Notifications on the session bus (Notify, CloseNotification,
// GetCapabilities). Authorised when the service is on the bus, not determined otherwise.
class DBusNotificationCenter final : public NotificationCenter
{
public:
    Authorization authorizationStatus() override;
    bool requestAuthorization(QString *error) override;
    QStringList capabilities() override;
    std::optional<QString> add(const Request &request) override;
    void remove(const QStringList &identifiers) override;

private:
    QHash<QString, uint> m_shown;  // identifier → the server's notification id
};

// For tests: records what it is asked; answers as told.
class RecordingNotificationCenter final : public NotificationCenter
{
public:
    Authorization authorization = Authorization::authorized;
    QStringList advertised;
    QString failIdentifier;  // add() of this identifier fails
    QList<Request> added;
    QStringList removed;
    int permissionRequests = 0;

    Authorization authorizationStatus() override { return authorization; }
    bool requestAuthorization(QString *) override
    {
        ++permissionRequests;
        return authorization == Authorization::authorized;
    }
    QStringList capabilities() override { return advertised; }
    std::optional<QString> add(const Request &request) override
    {
        if (request.identifier == failIdentifier)
            return QStringLiteral("refused");
        added.append(request);
        return std::nullopt;
    }
    void remove(const QStringList &identifiers) override { removed.append(identifiers); }
};
