#pragma once

// Usage analytics behind the user's consent ("analytics.enabled"; absent means off).
// Active days are kept on this machine whatever the consent. GUI thread.
class UsageAnalytics
{
public:
    static constexpr const char *enabledKey = "analytics.enabled";
    static constexpr const char *activeDaysKey = "analytics.activeDays";
    static constexpr const char *activeStreakKey = "analytics.activeStreak";

    virtual ~UsageAnalytics() = default;
    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual void configure() = 0;
    // Records today as an active day; sends the app-opened event only with consent.
    virtual void trackAppOpen() = 0;
    virtual int totalActiveDays() const = 0;
    virtual int activeStreak() const = 0;
};
