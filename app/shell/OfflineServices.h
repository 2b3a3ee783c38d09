/*
 * Declares local implementations of the crash reporting, usage analytics and account interfaces,
 * so callers make the same calls with no backend behind them. Each object holds just a reference
 * to the settings store it was given, which must therefore outlive it. Calls with nothing to do
 * locally are empty overrides.
 */
#pragma once

#include "shell/AccountSession.h"
#include "shell/CrashReporting.h"
#include "shell/UsageAnalytics.h"

class SettingsStore;

// The stand-ins used until the backend services exist: they keep the user's choices in
// the settings and send nothing.
class OfflineCrashReporting : public CrashReporting
{
public:
    explicit OfflineCrashReporting(SettingsStore &settings) : m_settings(settings) {}
    bool isEnabled() const override;
    void setEnabled(bool enabled) override;
    // Consent is read from the store on each isEnabled call, so there is no state here to keep in
    // step.
    void observeConsentChanges() override {}
    void start() override {}
    void capture(const QString &, const QHash<QString, QString> &) override {}

private:
    SettingsStore &m_settings;
};

class OfflineUsageAnalytics : public UsageAnalytics
{
public:
    explicit OfflineUsageAnalytics(SettingsStore &settings) : m_settings(settings) {}
    bool isEnabled() const override;
    void setEnabled(bool enabled) override;
    void configure() override {}
    void trackAppOpen() override;
    int totalActiveDays() const override;
    int activeStreak() const override;

private:
    SettingsStore &m_settings;
};

class SignedOutAccountSession : public AccountSession
{
public:
    explicit SignedOutAccountSession(SettingsStore &settings, QObject *parent = nullptr)
        : AccountSession(parent), m_settings(settings)
    {
    }
    // Constant, because restoreSession brings nothing back; signOut still resets the stored
    // choices and notifies.
    bool isAuthenticated() const override { return false; }
    void restoreSession() override {}
    void signOut() override;

private:
    SettingsStore &m_settings;
};
