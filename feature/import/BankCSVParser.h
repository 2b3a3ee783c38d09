#pragma once

#include "import/ImportWarning.h"
#include "model/BankSource.h"
#include "model/Transaction.h"

#include <QByteArray>
#include <QList>

// The reader of one bank's own CSV layout. Stateless; any thread. Throws CSVParserError.
class BankCSVParser
{
public:
    struct Rows
    {
        QList<Transaction> transactions;   // newest first, not categorised
        qsizetype skippedLineCount = 0;    // lines left out as unreadable
        QList<ImportWarning> warnings;     // each line left out, each day read as its month's last
    };

    virtual ~BankCSVParser();

    virtual BankSource bankSource() const = 0;
    virtual Rows parseRows(const QByteArray &data) const = 0;
    QList<Transaction> parse(const QByteArray &data) const { return parseRows(data).transactions; }
};
