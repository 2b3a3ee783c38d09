#pragma once

#include "import/ImportResult.h"
#include "import/MT940ParserError.h"
#include "model/Transaction.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Reads MT940 customer statement messages (":20:", ":25:", ":60F:", ":61:", ":86:" ...),
// several statements to a file, in one pass over the bytes. Stateless; the reads throw
// MT940ParserError. A statement line that cannot be read is left out with a warning;
// a file that ends before its last statement does is refused.
class MT940Parser
{
public:
    // True when the text has ":20:" and ":60F:" or ":60M:". Never fails.
    static bool isMT940File(const QByteArray &data);

    // Every statement line of every statement, uncategorised and without account, newest
    // first, with the first statement's account, its bank and the warnings.
    ImportResult read(const QByteArray &data) const;
    // The transactions of read().
    QList<Transaction> parse(const QByteArray &data) const;
    // The first statement's account identification, or none.
    std::optional<QString> sourceAccountNumber(const QByteArray &data) const;
};
