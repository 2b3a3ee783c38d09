/*
 * Derives the switches from the position of the kind in EntityKind, so reordering or inserting
 * kinds there changes what an entity gets.
 */
#include "model/EntityFeaturePolicy.h"

EntityFeaturePolicy EntityFeaturePolicy::policy(EntityKind kind)
{
    const int n = ordinal(kind);
    const bool personalKind = n <= 1;
    EntityFeaturePolicy p;
    p.supportsPersonalHealth = personalKind;
    p.supportsFIRE = personalKind;
    p.supportsEmergencyFund = personalKind;
    p.supportsWhatIf = personalKind;
    p.supportsCashReserve = !personalKind;
    p.supportsFiscalYear = !personalKind;
    p.supportsBudgets = true;
    p.supportsForecast = true;
    p.supportsSubscriptions = true;
    p.supportsNetWorth = true;
    // True for nonprofit (4), foundation (5) and clubOrAssociation (6).
    p.supportsDonationsOrDues = n >= 4 && n <= 6;
    return p;
}
