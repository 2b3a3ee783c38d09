#pragma once

#include "analysis/RecurrenceFrequency.h"
#include "core/Decimal.h"
#include "model/TransactionCategory.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// A bill expected in the coming weeks: a recurring series' next charge, or a bill
// category's monthly payment one month on. A plain value; `id` is new per computation.
struct UpcomingBill
{
    QUuid id;
    // The series' merchant key, or the text a category bill's payments were grouped by.
    QString counterparty;
    Decimal expectedAmount;  // positive
    QDateTime expectedDate;
    TransactionCategory category;
    // Calendar days from the reference day to the expected day; zero or below for a series
    // that is late.
    int daysUntilDue = 0;
    std::optional<RecurrenceFrequency> frequency;  // none for a category bill
};
