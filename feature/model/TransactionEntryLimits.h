#pragma once

#include "core/Decimal.h"

#include <QDate>

// What a transaction typed by hand may hold: no household or small organisation books
// one line above a billion euros, nor a day before 1900 or after 2100, so such a value
// is a slip of the keyboard and is refused where it is typed. Pure; any thread.
class TransactionEntryLimits
{
public:
    // 1,000,000,000: the largest magnitude of an amount.
    static Decimal largestAmount();
    static QDate earliestDate() { return QDate(1900, 1, 1); }
    static QDate latestDate() { return QDate(2100, 12, 31); }

    // The magnitude is at most largestAmount().
    static bool acceptsAmount(const Decimal &amount);
    // A valid day from earliestDate() to latestDate(), both included.
    static bool acceptsDate(const QDate &date);

    TransactionEntryLimits() = delete;
};
