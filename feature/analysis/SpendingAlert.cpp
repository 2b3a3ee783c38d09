/*
 * Builds an alert from two amounts, fixing size, share and direction of the change at
 * construction; equal amounts count as an increase.
 */
#include "analysis/SpendingAlert.h"

SpendingAlert::SpendingAlert(QUuid id_, TransactionCategory category_, Decimal currentAmount_,
                             Decimal comparisonAmount_, ComparisonPeriod comparisonPeriod_)
    : id(id_)
    , category(category_)
    , currentAmount(currentAmount_)
    , comparisonAmount(comparisonAmount_)
    , absoluteChange((currentAmount_ - comparisonAmount_).abs())
    , percentageChange(0.0)
    , direction((currentAmount_ - comparisonAmount_).isNegative() ? SpendingDirection::decrease
                                                                   : SpendingDirection::increase)
    , comparisonPeriod(comparisonPeriod_)
{
    // Avoids dividing by zero: 50 against 0 gives 1.0, 0 against 0 gives 0.0, 100 against 80 gives
    // 0.25.
    if (comparisonAmount.isZero())
        percentageChange = currentAmount.signum() > 0 ? 1.0 : 0.0;
    else
        percentageChange = absoluteChange.toDouble() / comparisonAmount.toDouble();
}
