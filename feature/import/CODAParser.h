#pragma once

#include "import/CODAParserError.h"
#include "import/CODAStatement.h"
#include "import/ImportResult.h"
#include "model/Transaction.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Reads a Belgian CODA statement (fixed-width 128-character records) in one pass over
// the bytes, fields at fixed positions. Stateless; the reads throw CODAParserError. A
// movement that cannot be read is left out with a warning; the details of a collective
// movement are its lines where they make up its total. The records' fields are read by
// CODARecords, the communication by CODACommunication; this turns them into movements.
class CODAParser
{
public:
    // True when the bytes look like a CODA file. Never fails.
    static bool isCODAFile(const QByteArray &data);

    // The movements as uncategorised transactions without account, newest first, with the
    // statement's account and the warnings. A file without movements is refused.
    ImportResult read(const QByteArray &data) const;
    // The transactions of read().
    QList<Transaction> parse(const QByteArray &data) const;
    // The statement's own account number, or none on any failure.
    std::optional<QString> sourceAccountNumber(const QByteArray &data) const;
    CODAStatement parseStatement(const QByteArray &data) const;

private:
    // Each movement goes to `take` as it is made when one is given, with the line of its
    // 2.1 record, else into the statement's list.
    CODAStatement readStatement(const QByteArray &data, QList<ImportWarning> &warnings,
                                const std::function<void(CODATransaction &&, qint64)> &take = {}) const;
};
