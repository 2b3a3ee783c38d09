/*
 * Sends usage events while consent is on and keeps a local record of the days the app was opened.
 * An app opening first updates that record and then goes through track, which checks consent, sets
 * up the sender if needed and posts the event as JSON. Consent, days and streak live in the
 * settings store and are read afresh on each use; only the configured flag and the sender are held
 * in memory.
 */
#include "backend/AnalyticsService.h"

#include "backend/TelemetrySender.h"
#include "core/Clock.h"
#include "core/SettingsStore.h"
#include "localization/L10n.h"

#include <QJsonObject>

namespace {

// The position in this array is the enumerator's value, so both lists must change together and in
// the same order.
constexpr const char *eventNames[] = {
    "onboarding_started", "onboarding_completed", "onboarding_imported", "onboarding_skipped", "file_imported",
    "receipt_scanned", "transaction_corrected", "similar_applied", "goal_created", "goal_completed",
    "networth_item_added", "insights_viewed", "chat_insight_used", "spending_check_opened", "fire_calculator_opened",
    "subscriptions_opened", "coaching_actioned", "app_opened", "review_prompted", "account_created", "account_edited",
};
// Catches a name added or dropped on one side only; two swapped names would still compile.
static_assert(std::size(eventNames) == int(AnalyticsService::Event::accountEdited) + 1);

} // namespace

AnalyticsService::AnalyticsService(SettingsStore &settings, TelemetrySender *sender, QObject *parent)
    : QObject(parent), m_settings(settings), m_sender(sender)
{
}

QString AnalyticsService::rawValue(Event event)
{
    return QString::fromLatin1(eventNames[int(event)]);
}

std::optional<AnalyticsService::Event> AnalyticsService::eventFromRawValue(const QString &raw)
{
    for (int i = 0; i < int(std::size(eventNames)); ++i) {
        if (raw == QLatin1String(eventNames[i]))
            return Event(i);
    }
    return std::nullopt;
}

bool AnalyticsService::isEnabled() const
{
    return m_settings.boolValue(QLatin1String(enabledKey));
}

void AnalyticsService::setEnabled(bool enabled)
{
    m_settings.setBool(QLatin1String(enabledKey), enabled);
    // The setting is written first because configure returns early while consent is off.
    if (enabled && !m_configured)
        configure();
}

void AnalyticsService::configure()
{
    if (!isEnabled() || m_configured)
        return;
    if (!m_sender) {
        // A sender made here is a child of this object and dies with it; one passed to the
        // constructor keeps its own owner.
        m_sender = new TelemetrySender(QUrl(qEnvironmentVariable("TILLWISE_ANALYTICS_URL")),
                                       qEnvironmentVariable("TILLWISE_ANALYTICS_APP_KEY"), this);
    }
    m_configured = true;
}

void AnalyticsService::track(Event event, const QHash<QString, QString> &properties)
{
    if (!isEnabled())
        return;
    // Consent was just checked, so configure gets past its own test and m_sender is set before the
    // post below.
    if (!m_configured)
        configure();
    QJsonObject values;
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        values.insert(it.key(), it.value());
    m_sender->post(QJsonObject{{u"event"_qs, rawValue(event)}, {u"properties"_qs, values}});
}

void AnalyticsService::trackAppOpen()
{
    // Comes before track so that the day counts even when consent is off.
    recordActiveDay();
    const QString language = L10n::activeLocale().name().section(u'_', 0, 0);
    // Only the part before the underscore is sent: "nl_BE" becomes "nl", and the neutral "C"
    // locale becomes "unknown".
    const QHash<QString, QString> properties{
        {u"locale"_qs, language.isEmpty() || language == u"C" ? u"unknown"_qs : language},
        {u"icloud_sync"_qs, m_settings.boolValue(u"icloud.dataSyncEnabled"_qs) ? u"on"_qs : u"off"_qs}};
    track(Event::appOpened, properties);
}

void AnalyticsService::recordActiveDay()
{
    // ISO days in the process's zone: the same text whatever the user's locale.
    const QDate today = Clock::now().date();
    const QString todayText = today.toString(Qt::ISODate);
    QStringList days = m_settings.stringArray(QLatin1String(activeDaysKey)).value_or(QStringList());
    // A second opening on the same day must not raise the streak again.
    if (days.contains(todayText))
        return;
    const bool yesterday = days.contains(today.addDays(-1).toString(Qt::ISODate));
    // With a streak of 4 and yesterday in the list it becomes 5; after a missed day it restarts at
    // 1. The streak is stored as its own number, so trimming the list below does not cap it.
    m_settings.setInteger(QLatin1String(activeStreakKey), yesterday ? activeStreak() + 1 : 1);
    days.append(todayText);
    // New days go at the end, so the oldest fall off the front: 91 entries lose the first.
    if (days.size() > maximumActiveDays)
        days = days.mid(days.size() - maximumActiveDays);
    m_settings.setValue(QLatin1String(activeDaysKey), days);
}

// Levels off at maximumActiveDays, because older days are trimmed away.
int AnalyticsService::totalActiveDays() const
{
    return int(m_settings.stringArray(QLatin1String(activeDaysKey)).value_or(QStringList()).size());
}

int AnalyticsService::activeStreak() const
{
    return int(m_settings.integer(QLatin1String(activeStreakKey)));
}
