#pragma once

#include "core/Decimal.h"
#include "import/ImportResult.h"
#include "model/BankSource.h"

#include <QDateTime>
#include <QString>

#include <optional>

// One movement of a CODA statement.
struct CODATransaction
{
    int sequenceNumber = 0;
    QDateTime date;
    QDateTime valueDate;
    Decimal amount;
    QString communication;
    std::optional<QString> counterpartyName;
    std::optional<QString> counterpartyAccount;
    std::optional<QString> counterpartyBIC;
    int transactionFamily = 0;
    int transactionCode = 0;
    int transactionCategory = 0;
    bool isStructuredCommunication = false;
    BankSource bank = BankSource::unknown;  // the statement's, as its account or header names it
    QString currency = QStringLiteral("EUR");  // the account's, as its old balance names it
    // The rows the reader before this one made of the movement where its text or its
    // breakdown is read otherwise now; empty where it reads the same.
    QList<ImportResult::FormerRow> formerRows;

    bool operator==(const CODATransaction &) const = default;
};
