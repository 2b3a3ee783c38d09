/*
 * Holds one on/off switch per feature as a plain comparable value; a default-constructed policy
 * has every switch off, and policy() builds the one that fits a kind.
 */
#pragma once

#include "model/EntityKind.h"

// Which parts of the program an entity of a kind gets.
struct EntityFeaturePolicy
{
    bool supportsPersonalHealth = false;
    bool supportsFIRE = false;
    bool supportsEmergencyFund = false;
    bool supportsCashReserve = false;
    bool supportsBudgets = false;
    bool supportsForecast = false;
    bool supportsSubscriptions = false;
    bool supportsNetWorth = false;
    bool supportsWhatIf = false;
    bool supportsFiscalYear = false;
    bool supportsDonationsOrDues = false;

    static EntityFeaturePolicy policy(EntityKind kind);

    bool operator==(const EntityFeaturePolicy &) const = default;
};
