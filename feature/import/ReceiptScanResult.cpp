/*
 * Turns a scan result into a proposed expense, filling a missing day or merchant with a fallback
 * but giving nothing without a total.
 */
#include "import/ReceiptScanResult.h"

#include "core/Clock.h"
#include "import/ReaderText.h"
#include "localization/L10n.h"

#include <QUuid>

std::optional<Transaction> ReceiptScanResult::toTransaction() const
{
    if (!totalAmount)
        return std::nullopt;
    const QDateTime now = Clock::now();
    QDateTime when = now;
    // A day that has no local midnight falls back to the present moment, as a missing one does.
    if (date) {
        if (const std::optional<QDateTime> midnight = localMidnight(date->year(), date->month(), date->day()))
            when = *midnight;
    }
    std::optional<QString> merchant;
    // Trimming only tests for blankness; the name is kept untrimmed.
    if (merchantName && !trimmedWhitespaceAndNewlines(*merchantName).isEmpty())
        merchant = merchantName;
    const QString description = merchant ? *merchant : L10n::string(u"import_receipt_fallback_description");
    // 12.50 and -12.50 both become -12.50.
    return Transaction(QUuid::createUuid(), when, description, -totalAmount->abs(), QStringLiteral("EUR"), merchant,
                       std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, BankSource::manual, now);
}
