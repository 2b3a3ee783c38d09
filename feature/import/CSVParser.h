#pragma once

#include "import/AdaptiveCSVParser.h"
#include "import/BankCSVParser.h"
#include "import/ImportResult.h"
#include "model/BankSource.h"
#include "model/Transaction.h"

#include <QByteArray>
#include <QFuture>
#include <QList>

class ColumnMappingStore;

// The CSV front: a known bank layout first, then a column mapping remembered for the
// file's headers, then the automatic path of the adaptive parser.
class CSVParser
{
public:
    AdaptiveCSVParser adaptiveParser;

    static constexpr qsizetype bankSniffBytes = 500;

    // On the GUI thread (where the mapping store lives). The known layout and the
    // remembered mapping are read at once; the automatic path runs in the thread pool,
    // so the GUI never waits on the language model. The future fails with a
    // CSVParserError from the remembered mapping's read or from structure detection.
    QFuture<ImportResult> parseAdaptive(const QByteArray &data, ColumnMappingStore *mappingStore = nullptr) const;

    // The bank named in the first 500 bytes; unknown when none is recognised.
    static BankSource detectBank(const QByteArray &data);
    // The rows of the bank's own reader; unsupportedBank for a bank without one.
    static QList<Transaction> parse(const QByteArray &data, BankSource bank);
    static QList<Transaction> parse(const QByteArray &data);

private:
    static BankCSVParser::Rows parseRows(const QByteArray &data, BankSource bank);
};
