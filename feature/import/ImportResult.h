#pragma once

#include "import/CSVStructure.h"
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
    // Data lines the CSV readers could not read (no date, no amount, no text) and left out.
    qsizetype skippedLineCount = 0;

    struct MappingInputs
    {
        QByteArray data;
        CSVStructure structure;
    };

    // The first `limit` data rows of csvData, detected afresh; empty without csvData or
    // when detection fails. Never throws.
    QList<QStringList> sampleRows(qsizetype limit) const;
    // csvData and its detected structure, for the column mapping; none without csvData
    // or when detection fails. Never throws.
    std::optional<MappingInputs> mappingInputs() const;
    // The preview's note on skipped lines, localised; empty when none was skipped.
    QString skippedLinesText() const;
};
