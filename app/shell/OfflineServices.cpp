/*
 * Keeps crash reporting consent, usage statistics and the signed-out state purely in the settings
 * store. Each launch passes through trackAppOpen, which extends a list of ISO dates and a streak
 * counter that the two getters read back.
 */
#include "shell/OfflineServices.h"

#include "core/Clock.h"
#include "core/SettingsStore.h"

bool OfflineCrashReporting::isEnabled() const
{
    // A key that was never written counts as off, whatever the store would return for it.
    return m_settings.contains(QLatin1String(enabledKey)) && m_settings.boolValue(QLatin1String(enabledKey));
}

void OfflineCrashReporting::setEnabled(bool enabled)
{
    // A first choice is written even when it is off, since isEnabled alone can't tell a stored
    // false from a missing key.
    if (isEnabled() != enabled || !m_settings.contains(QLatin1String(enabledKey)))
        m_settings.setBool(QLatin1String(enabledKey), enabled);
}

bool OfflineUsageAnalytics::isEnabled() const
{
    return m_settings.boolValue(QLatin1String(enabledKey));
}

void OfflineUsageAnalytics::setEnabled(bool enabled)
{
    m_settings.setBool(QLatin1String(enabledKey), enabled);
}

void OfflineUsageAnalytics::trackAppOpen()
{
    const QDate today = Clock::now().date();
    QStringList days = m_settings.stringArray(QLatin1String(activeDaysKey)).value_or(QStringList());
    const QString text = today.toString(Qt::ISODate);
    // A second open on the same day must leave the streak alone.
    if (days.contains(text))
        return;
    const bool yesterday = days.contains(today.addDays(-1).toString(Qt::ISODate));
    days.append(text);
    m_settings.setValue(QLatin1String(activeDaysKey), days);
    // Opening on 3, 4 and 5 May gives 1, 2, 3; the next open on 8 May starts again at 1.
    m_settings.setInteger(QLatin1String(activeStreakKey), yesterday ? activeStreak() + 1 : 1);
}

int OfflineUsageAnalytics::totalActiveDays() const
{
    return int(m_settings.stringArray(QLatin1String(activeDaysKey)).value_or(QStringList()).size());
}

int OfflineUsageAnalytics::activeStreak() const
{
    return int(m_settings.integer(QLatin1String(activeStreakKey)));
}

void SignedOutAccountSession::signOut()
{
    m_settings.setBool(QStringLiteral("hasChosenAuthPath"), false);
    m_settings.remove(QStringLiteral("isAnonymousUser"));
    // Emitted after both writes, so a directly connected listener reads the new settings.
    Q_EMIT stateChanged();
}
