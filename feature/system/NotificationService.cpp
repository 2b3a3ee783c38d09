/*
 * Posts milestones at once and fires the recurring rituals from one single-shot timer. The
 * settings hold which rituals are scheduled and m_checkedUntil holds the instant up to which they
 * were handled; due times are computed from these two and not stored. armTimer waits for the
 * earliest, and fireDueRituals posts what is due, moves the mark forward and arms again. Any
 * change to the list or the mark must therefore come before armTimer.
 */
#include "system/NotificationService.h"

#include "core/CalendarDates.h"
#include "core/Clock.h"
#include "core/SettingsStore.h"
#include "localization/L10n.h"

#include <algorithm>
#include <cstdio>

namespace {

const QString milestoneCategory = QStringLiteral("milestone");
const QString ritualCategory = QStringLiteral("coaching_ritual");

// A timer farther out than this is re-armed on the way: QTimer takes an int of ms.
constexpr qint64 longestWaitMs = 6LL * 60 * 60 * 1000;

} // namespace

QDateTime RitualSchedule::nextFire(const QDateTime &after, const QTimeZone &zone) const
{
    // The search starts on the day of `after` itself, so a time still to come today is found.
    QDate day = CalendarDates::localDate(after, zone);
    // A monthly day comes within two months (31 is passed over in short months), a
    // weekday within eight days.
    for (int step = 0; step < 800; ++step, day = day.addDays(1)) {
        // Where both conditions are set a day must meet both; with neither set every day matches.
        if (weekday && day.dayOfWeek() != *weekday)
            continue;
        if (dayOfMonth && day.day() != *dayOfMonth)
            continue;
        QDateTime candidate(day, QTime(hour, minute), zone);
        // A time inside the hour the clocks skip can come out invalid. It is then taken an hour
        // later, so 02:30 becomes 03:30 on that day.
        if (!candidate.isValid())
            candidate = QDateTime(day, QTime(hour, minute).addSecs(3600), zone);
        // Strictly later, so a mark of exactly Sunday 19:00 leads to the next Sunday and the same
        // occurrence is not fired twice.
        if (candidate > after)
            return candidate;
    }
    // An invalid time stands for no match, as with a day of the month of 32; callers test
    // isValid().
    return {};
}

const QList<RitualSchedule> &RitualSchedule::rituals()
{
    // The settings store these identifiers. After renaming one, a list saved earlier no longer
    // matches that ritual until scheduleRituals writes it again.
    static const QList<RitualSchedule> list{
        {QStringLiteral("ritual.weekly_checkin"), QStringLiteral("ritual_weekly_title"),
         QStringLiteral("ritual_weekly_body"), 7, std::nullopt, 19, 0},
        {QStringLiteral("ritual.monthly_review"), QStringLiteral("ritual_monthly_title"),
         QStringLiteral("ritual_monthly_body"), std::nullopt, 1, 10, 0},
        {QStringLiteral("ritual.payday_nudge"), QStringLiteral("ritual_payday_title"),
         QStringLiteral("ritual_payday_body"), std::nullopt, 25, 18, 0},
    };
    return list;
}

NotificationService &NotificationService::shared()
{
    // Neither object is ever deleted, so the reference the service keeps to the center stays valid
    // until the process ends.
    static DBusNotificationCenter *center = new DBusNotificationCenter;
    static NotificationService *service = new NotificationService(SettingsStore::standard(), *center);
    return *service;
}

NotificationService::NotificationService(SettingsStore &settings, NotificationCenter &center, QObject *parent)
    : QObject(parent), m_settings(settings), m_center(center), m_checkedUntil(Clock::now())
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &NotificationService::fireDueRituals);
    // Resumes rituals the settings already list. It reads m_checkedUntil, which the initialiser
    // list has set to the present.
    armTimer();
}

bool NotificationService::isEnabled() const
{
    return m_settings.boolValue(QString::fromLatin1(enabledKey));
}

void NotificationService::setEnabled(bool enabled)
{
    m_settings.setBool(QString::fromLatin1(enabledKey), enabled);
}

bool NotificationService::ritualsEnabled() const
{
    return m_settings.boolValue(QString::fromLatin1(ritualsEnabledKey));
}

void NotificationService::setRitualsEnabled(bool enabled)
{
    // Stored first because scheduleRituals reads the switch again. Its call is queued, so if the
    // switch goes off before the event loop turns, the late call finds it off and does nothing.
    m_settings.setBool(QString::fromLatin1(ritualsEnabledKey), enabled);
    if (enabled)
        QMetaObject::invokeMethod(this, &NotificationService::scheduleRituals, Qt::QueuedConnection);
    else
        cancelRituals();
}

bool NotificationService::requestPermission()
{
    QString error;
    const bool granted = m_center.requestAuthorization(&error);
    // A plain refusal has no error text and is not logged; the result is false either way.
    if (!granted && !error.isEmpty()) {
        log(QStringLiteral("Permission request failed: ") + error);
        return false;
    }
    return granted;
}

NotificationCenter::Authorization NotificationService::authorizationStatus()
{
    return m_center.authorizationStatus();
}

QString NotificationService::escapedMarkup(const QString &text)
{
    QString escaped = text;
    // The ampersand has to go first. Replaced last, it would also change the ampersands of the
    // entities just inserted, and a "<" would end up as "&amp;lt;".
    escaped.replace(u'&', QStringLiteral("&amp;"));
    escaped.replace(u'<', QStringLiteral("&lt;"));
    escaped.replace(u'>', QStringLiteral("&gt;"));
    return escaped;
}

void NotificationService::scheduleMilestoneNotifications(const QList<Milestone> &milestones)
{
    if (!isEnabled() || authorizationStatus() != NotificationCenter::Authorization::authorized)
        return;
    // Asked once for the whole batch. A server without this capability shows the body literally,
    // so escaping for it would put the entities on screen.
    const bool markup = m_center.capabilities().contains(QStringLiteral("body-markup"));
    for (const Milestone &milestone : milestones) {
        const NotificationCenter::Request request{QStringLiteral("milestone.") + milestone.stableKey,
                                                  milestoneCategory, milestone.title,
                                                  markup ? escapedMarkup(milestone.description) : milestone.description};
        // A failed post is logged and the loop goes on, so one milestone does not hold back the
        // rest.
        if (const std::optional<QString> error = m_center.add(request))
            log(QStringLiteral("Failed to schedule notification: ") + *error);
    }
}

bool NotificationService::scheduleMilestoneNotification(const Milestone &milestone)
{
    // False covers a switch that is off, a missing authorization and a failed post alike; only the
    // last is logged.
    if (!isEnabled() || authorizationStatus() != NotificationCenter::Authorization::authorized)
        return false;
    const bool markup = m_center.capabilities().contains(QStringLiteral("body-markup"));
    const NotificationCenter::Request request{QStringLiteral("milestone.") + milestone.stableKey, milestoneCategory,
                                              milestone.title,
                                              markup ? escapedMarkup(milestone.description) : milestone.description};
    if (const std::optional<QString> error = m_center.add(request)) {
        log(QStringLiteral("Failed to schedule notification: ") + *error);
        return false;
    }
    return true;
}

QStringList NotificationService::scheduled() const
{
    return m_settings.stringArray(QString::fromLatin1(scheduledRitualsKey)).value_or(QStringList());
}

void NotificationService::scheduleRituals()
{
    // Returning here leaves an earlier list, the mark and the timer as they were.
    if (!ritualsEnabled() || authorizationStatus() != NotificationCenter::Authorization::authorized)
        return;
    QStringList identifiers;
    for (const RitualSchedule &ritual : RitualSchedule::rituals())
        identifiers.append(ritual.identifier);
    m_settings.setValue(QString::fromLatin1(scheduledRitualsKey), identifiers);
    // Starting from the present keeps times before the scheduling from being posted late. armTimer
    // computes from this mark, so it comes after.
    m_checkedUntil = Clock::now();
    armTimer();
}

void NotificationService::cancelRituals()
{
    m_settings.remove(QString::fromLatin1(scheduledRitualsKey));
    QStringList identifiers;
    // Names every ritual, not only those that were scheduled, so the center is asked to remove
    // them all.
    for (const RitualSchedule &ritual : RitualSchedule::rituals())
        identifiers.append(ritual.identifier);
    m_center.remove(identifiers);
    m_timer.stop();
}

void NotificationService::clearBadge()
{
    m_center.setBadgeCount(0);
}

std::optional<QDateTime> NotificationService::nextRitualFire() const
{
    const QStringList ids = scheduled();
    const QTimeZone zone = CalendarDates::current();
    std::optional<QDateTime> soonest;
    for (const RitualSchedule &ritual : RitualSchedule::rituals()) {
        if (!ids.contains(ritual.identifier))
            continue;
        // Counted from the mark and not from the present, so a ritual that is due but not yet
        // handled gives a past time and armTimer waits 0 ms.
        const QDateTime next = ritual.nextFire(m_checkedUntil, zone);
        if (next.isValid() && (!soonest || next < *soonest))
            soonest = next;
    }
    return soonest;
}

void NotificationService::fireDueRituals()
{
    // Read once and used for both the test and the new mark. With a second reading at the end, a
    // ritual falling due between the two would be passed over.
    const QDateTime now = Clock::now();
    const QTimeZone zone = CalendarDates::current();
    const QStringList ids = scheduled();
    for (const RitualSchedule &ritual : RitualSchedule::rituals()) {
        if (!ids.contains(ritual.identifier))
            continue;
        // Yields only the first occurrence after the mark, so a computer that slept through two
        // Sundays posts one check-in, not two.
        const QDateTime next = ritual.nextFire(m_checkedUntil, zone);
        if (!next.isValid() || next > now)
            continue;
        const NotificationCenter::Request request{ritual.identifier, ritualCategory, L10n::string(ritual.titleKey),
                                                  L10n::string(ritual.bodyKey)};
        if (const std::optional<QString> error = m_center.add(request))
            log(QStringLiteral("Failed to schedule rituals: ") + *error);
    }
    // Never moves back, so a clock set to an earlier time does not fire handled rituals again. It
    // also advances after a failed post, which is not retried.
    m_checkedUntil = std::max(m_checkedUntil, now);
    armTimer();
}

void NotificationService::armTimer()
{
    const std::optional<QDateTime> next = nextRitualFire();
    if (!next) {
        m_timer.stop();
        return;
    }
    // A time already past gives 0, and the upper bound of 21,600,000 ms fits an int. For a ritual
    // three days away the timer fires after six hours, fireDueRituals finds nothing due and arms
    // it again, which also picks up clock changes made meanwhile.
    const qint64 wait = std::clamp<qint64>(Clock::now().msecsTo(*next), 0, longestWaitMs);
    m_timer.start(int(wait));
}

void NotificationService::log(const QString &line) const
{
    const QByteArray text = (QStringLiteral("[NotificationService] ") + line + QLatin1Char('\n')).toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    // Standard output is usually buffered in blocks when it goes to a file or pipe; flushing makes
    // the line appear at once.
    std::fflush(stdout);
}
