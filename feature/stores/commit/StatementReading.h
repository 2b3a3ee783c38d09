#pragma once

#include "import/ImportResult.h"
#include "import/LocalizedError.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// The first stage of an import: a statement file read by the reader its format names.
// Any thread; keeps no state.

// What a read hands back: a reader's result, the bytes for the CSV front (which reads
// remembered mappings, so it starts on the store's thread), or the reader's failure. With
// none of the three the file could not be read at all (out of memory and the like).
struct FileReading
{
    std::optional<ImportResult> result;
    bool isCSV = false;
    QByteArray csvData;
    std::shared_ptr<const LocalizedError> failure;
};

// Reads the file (at most StatementFile::maximumBytes) and, unless it is a CSV, parses it
// with the reader StatementFormat::of() chooses. Blank and binary files fail with their
// own texts before any reader sees them.
FileReading readStatementFile(const QString &path);

// Where a reader left lines out, at debug level: the line numbers only, as the warnings'
// texts name amounts and balances (the import sheet shows the texts).
void logWarnings(const ImportResult &result);
