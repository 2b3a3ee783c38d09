#include "model/TransactionEntryLimits.h"

Decimal TransactionEntryLimits::largestAmount()
{
    return Decimal(qint64(1'000'000'000));
}

bool TransactionEntryLimits::acceptsAmount(const Decimal &amount)
{
    return !(amount.abs() > largestAmount());
}

bool TransactionEntryLimits::acceptsDate(const QDate &date)
{
    return date.isValid() && date >= earliestDate() && date <= latestDate();
}
