#pragma once

#include "backend/UsageAnalytics.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

class SettingsStore;
class TelemetrySender;

// Usage analytics over our own consent-gated sender: nothing is built or sent while
// "analytics.enabled" is off (absent is off). The one event sent is "app_opened" with
// exactly two properties, the language ("locale") and whether the ledger mirrors to the
// cloud ("icloud_sync"); no identifier. The active days ("yyyy-MM-dd", ISO, at most the
// last 90) and the streak of consecutive days are kept locally whatever the consent.
// Time comes from Clock. GUI thread; the settings must outlive it.
class AnalyticsService final : public QObject, public UsageAnalytics
{
    Q_OBJECT

public:
    enum class Event {
        onboardingStarted, onboardingCompleted, onboardingImported, onboardingSkipped, fileImported, receiptScanned,
        transactionCorrected, similarApplied, goalCreated, goalCompleted, netWorthItemAdded, insightsViewed,
        chatInsightUsed, spendingCheckOpened, fireCalculatorOpened, subscriptionsOpened, coachingActioned, appOpened,
        reviewPrompted, accountCreated, accountEdited,
    };
    static constexpr int maximumActiveDays = 90;

    // `sender` none: the endpoint and app key from the environment (TILLWISE_ANALYTICS_URL,
    // TILLWISE_ANALYTICS_APP_KEY); without them nothing is ever sent.
    explicit AnalyticsService(SettingsStore &settings, TelemetrySender *sender = nullptr, QObject *parent = nullptr);

    bool isEnabled() const override;
    // Turning it on configures the sender at once; off only writes the setting.
    void setEnabled(bool enabled) override;
    bool isConfigured() const { return m_configured; }
    void configure() override;
    void trackAppOpen() override;
    int totalActiveDays() const override;
    int activeStreak() const override;

    // Sends one event while consent is on.
    void track(Event event, const QHash<QString, QString> &properties);
    void recordActiveDay();

    static QString rawValue(Event event);
    // Exact, case-sensitive; none for any other text.
    static std::optional<Event> eventFromRawValue(const QString &raw);

private:
    SettingsStore &m_settings;
    TelemetrySender *m_sender;
    bool m_configured = false;
};
