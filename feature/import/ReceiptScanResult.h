#pragma once

#include "core/Decimal.h"
#include "model/Transaction.h"

#include <QDate>
#include <QString>

#include <optional>

// What a receipt scan found: merchant, total and day, with the recognised text in
// reading order and the mean recognition confidence.
struct ReceiptScanResult
{
    std::optional<QString> merchantName;
    std::optional<Decimal> totalAmount;
    std::optional<QDate> date;
    QString rawText;
    double confidence = 0.0;

    // The proposed expense: minus the total's magnitude in euros, dated midnight
    // Europe/Brussels of the receipt's day (now without one), described by the
    // merchant (the fallback text when it is missing or blank), source manual. None
    // without a total.
    std::optional<Transaction> toTransaction() const;

    bool operator==(const ReceiptScanResult &) const = default;
};
