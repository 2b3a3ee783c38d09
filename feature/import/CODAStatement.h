#pragma once

#include "core/Decimal.h"
#include "import/CODATransaction.h"

#include <QDateTime>
#include <QList>
#include <QString>

// A CODA file read as one statement: balance records overwrite these fields, so with
// several statements in one file the last one's account and balances remain.
struct CODAStatement
{
    QString accountNumber;
    QString accountHolder;
    // The BIC of the bank that made the file (header record, version 2).
    QString bankIdentifier;
    BankSource bank = BankSource::unknown;  // of the account, else of the BIC
    Decimal openingBalance;
    Decimal closingBalance;
    QDateTime openingDate;
    QDateTime closingDate;
    QList<CODATransaction> transactions;
    int codaVersion = 2;
};
