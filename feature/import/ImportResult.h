#pragma once

#include "core/Decimal.h"
#include "import/CSVStructure.h"
#include "import/DetectedColumn.h"
#include "import/ImportSourceType.h"
#include "import/ImportWarning.h"
#include "model/BankSource.h"
#include "model/Transaction.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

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
    // The statement's own account as the file writes it (CODA's account record, MT940's
    // :25:, OFX's ACCTID, a CSV's account column); none when the file names none.
    std::optional<QString> sourceAccountNumber;
    QList<ImportWarning> warnings;                         // lines left out, statements that do not add up
    // A row as the reader before this version of it made it (a text read otherwise, a
    // breakdown that was booked as rows of its own): the commit finds a statement stored
    // then by these (TransactionStore::commitImport).
    struct FormerRow
    {
        QDateTime date;
        Decimal amount;
        QString description;

        bool operator==(const FormerRow &) const = default;
    };
    // By the id of the row that replaces them; none for a row read as before.
    QHash<QUuid, QList<FormerRow>> formerRows;
    // Data lines the CSV readers could not read (no date, no amount, no text) and left out.
    qsizetype skippedLineCount = 0;
    // The head of csvData as its reader detected it, kept beside csvData (by the automatic
    // path, in the reader's worker) so that the column mapping shows without another pass
    // over the file.
    struct CSVHead
    {
        QStringList headers;
        QList<QStringList> rows;  // the first data rows, untrimmed, at most keptHeadRows
    };
    std::optional<CSVHead> csvHead;
    static constexpr qsizetype keptHeadRows = 5;

    struct MappingInputs
    {
        QByteArray data;
        CSVStructure structure;
    };

    // The head csvData's reader keeps for the column mapping (headers, first rows).
    static CSVHead headOf(const CSVStructure &structure);
    // The first `limit` data rows of csvData: from csvHead when it holds them (up to
    // keptHeadRows, or a shorter file), else detected afresh, a pass over the whole file.
    // Empty without csvData or when detection fails. Never throws.
    QList<QStringList> sampleRows(qsizetype limit) const;
    // The columns the mapping lists: the detected ones, else one ignored column per
    // header (from csvHead, else detected afresh). Never throws.
    QList<DetectedColumn> mappingColumns() const;
    // csvData and its whole detected structure, for the mapped read: a pass over the whole
    // file, so a large one is better done off the GUI thread. None without csvData or when
    // detection fails. Never throws.
    std::optional<MappingInputs> mappingInputs() const;
    // The preview's note on skipped lines, localised; empty when none was skipped.
    QString skippedLinesText() const;
};
