/*
 * Maps each flag to a settings key and reads it on every query, without a cache, so a change made
 * by set() or reset() shows at the next isEnabled().
 */
#include "system/FeatureFlagService.h"

#include "core/RawValueIndex.h"
#include "core/SettingsStore.h"

namespace {
const char16_t *const flagKeys[] = {u"feature.onboarding_v2"};
}

TILLWISE_RAW_VALUES(FeatureFlagService::Flag, flagKeys)

FeatureFlagService &FeatureFlagService::shared()
{
    static FeatureFlagService service(SettingsStore::standard());
    return service;
}

bool FeatureFlagService::isEnabled(Flag flag) const
{
    const QVariant value = m_settings.value(rawValue(flag));
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double: {
        // A stored 0 or 1 reads as a Boolean; any other number is no Boolean.
        const double number = value.toDouble();
        // 0 gives off and 1 gives on; 2 or 0.5 falls through to on.
        if (number == 0 || number == 1)
            return number == 1;
        return true;
    }
    default:
        // An unset key yields an invalid QVariant and lands here, which is why reset() only has to
        // remove it.
        return true;
    }
}

void FeatureFlagService::set(Flag flag, bool enabled)
{
    m_settings.setBool(rawValue(flag), enabled);
}

void FeatureFlagService::reset(Flag flag)
{
    m_settings.remove(rawValue(flag));
}
