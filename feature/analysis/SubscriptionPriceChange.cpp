/*
 * Derives a price change's relative size, as a fraction (10 to 12 gives 0.2), and yearly effect.
 */
#include "analysis/SubscriptionPriceChange.h"

double SubscriptionPriceChange::percentChange() const
{
    if (previousAmount.signum() <= 0)
        return 0;
    return (delta() / previousAmount).toDouble();
}

Decimal SubscriptionPriceChange::yearlyImpact(RecurrenceFrequency frequency) const
{
    return delta() * yearlyFactor(frequency);
}
