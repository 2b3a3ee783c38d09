#pragma once

// Usage analytics behind the user's consent ("analytics.enabled"; absent means off).
// The program's client comes with the backend services; until then a stand-in keeps the
// active-day counters locally and sends nothing. GUI thread.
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
