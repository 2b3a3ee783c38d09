#pragma once

#include "import/DetectedColumn.h"
#include "import/ImportSourceType.h"
#include "import/ImportWarning.h"
#include "model/BankSource.h"
#include "model/Transaction.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// What a statement reader hands to the import preview.
struct ImportResult
{
    QList<Transaction> transactions;          // newest first; empty while columns await confirmation
    ImportSourceType sourceType = ImportSourceType::csv;
    BankSource detectedBank = BankSource::unknown;
    bool needsUserConfirmation = false;
    std::optional<QList<DetectedColumn>> detectedColumns;  // automatic CSV path only
    std::optional<QByteArray> csvData;                     // automatic CSV path only
    std::optional<QString> sourceAccountNumber;            // never set by CSV reading
    QList<ImportWarning> warnings;                         // lines left out, statements that do not add up
};
