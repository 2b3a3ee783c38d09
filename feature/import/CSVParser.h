#pragma once

#include "import/AdaptiveCSVParser.h"
#include "import/BankCSVParser.h"
#include "import/ImportResult.h"
#include "model/BankSource.h"
#include "model/Transaction.h"

#include <QByteArray>
#include <QFuture>
#include <QList>

#include <optional>

class ColumnMappingStore;

// The CSV front: a known bank layout first, then a column mapping remembered for the
// file's headers, then the automatic path of the adaptive parser.
class CSVParser
{
public:
    AdaptiveCSVParser adaptiveParser;

    static constexpr qsizetype bankSniffBytes = 500;

    // Every read runs in the thread pool. With a mapping store, call it on the store's
    // thread: the remembered mapping is looked up and its use counted there, between the
    // pool's steps, so that thread's event loop must run. The future fails with a
    // CSVParserError from the remembered mapping's read or from structure detection, and
    // is cancelled when the mapping store is destroyed first.
    QFuture<ImportResult> parseAdaptive(const QByteArray &data, ColumnMappingStore *mappingStore = nullptr) const;

    // The bank named in the first 500 bytes; unknown when none is recognised.
    static BankSource detectBank(const QByteArray &data);
    // The rows of the bank's own reader; unsupportedBank for a bank without one.
    static QList<Transaction> parse(const QByteArray &data, BankSource bank);
    static QList<Transaction> parse(const QByteArray &data);

private:
    // The rows of the bank named in the file, or none when it is no known layout.
    static std::optional<ImportResult> readKnownLayout(const QByteArray &data);
    static BankCSVParser::Rows parseRows(const QByteArray &data, BankSource bank);
};
