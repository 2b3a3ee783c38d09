#pragma once

#include "core/Enum.h"

#include <QString>

class SettingsStore;

// Switches that turn parts of the program on or off without a new build, each a Boolean
// in the settings under its own key. A flag never set, or holding a value that is no
// Boolean (a text, even "false"), is on. GUI thread (the settings store's).
class FeatureFlagService
{
public:
    enum class Flag { onboardingV2 };

    // The process's instance, over the standard settings store.
    static FeatureFlagService &shared();
    explicit FeatureFlagService(SettingsStore &settings) : m_settings(settings) {}

    bool isEnabled(Flag flag) const;
    void set(Flag flag, bool enabled);
    // Back to the default: on.
    void reset(Flag flag);

private:
    SettingsStore &m_settings;
};

// "feature.onboarding_v2".
QString rawValue(FeatureFlagService::Flag flag);
template<> std::optional<FeatureFlagService::Flag> fromRawValue<FeatureFlagService::Flag>(QStringView raw);
template<> const QList<FeatureFlagService::Flag> &allCases<FeatureFlagService::Flag>();
