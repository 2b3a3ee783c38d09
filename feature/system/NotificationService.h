#pragma once

#include "guidance/MilestoneService.h"
#include "platform/NotificationCenter.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimeZone>
#include <QTimer>

#include <optional>

class SettingsStore;

// One coaching ritual: a notification at a wall-clock time on a weekday (Qt's 1 Monday …
// 7 Sunday) or on a day of the month.
struct RitualSchedule
{
    QString identifier;
    QString titleKey;
    QString bodyKey;
    std::optional<int> weekday;
    std::optional<int> dayOfMonth;
    int hour = 0;
    int minute = 0;

    // The first instant after `after` that matches, found in the zone's calendar (a day
    // at a time, never by fixed seconds, so daylight saving keeps the wall-clock time; a
    // time the clocks skip moves on by the gap). A day of the month the month lacks is
    // passed over, as the calendar does.
    QDateTime nextFire(const QDateTime &after, const QTimeZone &zone) const;

    // Weekly check-in Sunday 19:00, monthly review day 1 10:00, payday nudge day 25 18:00.
    static const QList<RitualSchedule> &rituals();
};

// The program's notifications: milestones shown at once, and the three coaching rituals,
// which the desktop's notification service cannot schedule: the times they are due are
// kept in the settings and fired from a timer while Tillwise runs (they do not fire while
// it is closed; the next run shows nothing for the times it missed). The switches are
// "notificationService.isEnabled" and "notificationService.ritualsEnabled", both off by
// default. A milestone's description carries text the user typed (a goal's name): where
// the server reads markup in the body, &, < and > are escaped. Console lines go to
// standard output, prefixed "[NotificationService] ". GUI thread.
class NotificationService : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *enabledKey = "notificationService.isEnabled";
    static constexpr const char *ritualsEnabledKey = "notificationService.ritualsEnabled";
    // The identifiers of the rituals scheduled (a string array).
    static constexpr const char *scheduledRitualsKey = "notificationService.scheduledRituals";

    // The process's instance: the standard settings and the session bus's server.
    static NotificationService &shared();
    // Both must outlive the service. Rituals already scheduled start their timer.
    NotificationService(SettingsStore &settings, NotificationCenter &center, QObject *parent = nullptr);

    bool isEnabled() const;
    void setEnabled(bool enabled);
    bool ritualsEnabled() const;
    // On schedules the rituals (on the next turn of the event loop); off cancels them now.
    void setRitualsEnabled(bool enabled);

    bool requestPermission();
    NotificationCenter::Authorization authorizationStatus();
    void scheduleMilestoneNotifications(const QList<Milestone> &milestones);
    bool scheduleMilestoneNotification(const Milestone &milestone);
    void scheduleRituals();
    void cancelRituals();
    void clearBadge();

    // Shows every scheduled ritual whose time has come since it was last due and arms the
    // timer for the next; the timer calls it, a test may call it with its own clock.
    void fireDueRituals();
    // When the next scheduled ritual is due, if any.
    std::optional<QDateTime> nextRitualFire() const;

    static QString escapedMarkup(const QString &text);

private:
    void armTimer();
    void log(const QString &line) const;
    QStringList scheduled() const;

    SettingsStore &m_settings;
    NotificationCenter &m_center;
    QTimer m_timer;
    QDateTime m_checkedUntil;  // rituals due at or before this instant were handled
};
