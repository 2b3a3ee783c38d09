#pragma once

#include "import/CODAParserError.h"
#include "import/CODAStatement.h"
#include "model/Transaction.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Reads a Belgian CODA statement (fixed-width 128-character records). Stateless; the
// reads throw CODAParserError.
class CODAParser
{
public:
    // True when the bytes look like a CODA file. Never fails.
    static bool isCODAFile(const QByteArray &data);

    // The movements as uncategorised transactions without account, newest first.
    QList<Transaction> parse(const QByteArray &data) const;
    // The statement's own account number, or none on any failure.
    std::optional<QString> sourceAccountNumber(const QByteArray &data) const;
    CODAStatement parseStatement(const QByteArray &data) const;
};
