#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QString>

// What a transaction may hold in the ledger, on every road into the store (a statement,
// a restore, quick entry, the command line). No household or small organisation books
// one line above a billion euros, nor a day before 1900 or after 2100: where such a value
// is typed it is a slip of the keyboard and is refused there; a statement row or a
// backup record holding one is left out and said so. Texts are kept at most as long as a
// bank writes them, without control characters. Pure; any thread.
class TransactionEntryLimits
{
public:
    // 1,000,000,000: the largest magnitude of an amount.
    static Decimal largestAmount();
    static QDate earliestDate() { return QDate(1900, 1, 1); }
    static QDate latestDate() { return QDate(2100, 12, 31); }

    // The longest texts the ledger keeps, in UTF-16 units: a description, a counterparty
    // and a communication.
    static constexpr qsizetype descriptionLimit = 1000;
    static constexpr qsizetype counterpartyLimit = 1000;
    static constexpr qsizetype communicationLimit = 4000;
    // A transaction's counterparty account number and its category's raw forms: far
    // longer than any IBAN or raw value ("custom:" and a UUID) written.
    static constexpr qsizetype accountNumberLimit = 100;
    static constexpr qsizetype rawValueLimit = 200;
    // Any other text of a record that outside data fills (a restore's accounts, entities,
    // goals…): no name or note a person writes comes near it.
    static constexpr qsizetype recordTextLimit = 4000;

    // The magnitude is at most largestAmount().
    static bool acceptsAmount(const Decimal &amount);
    // A valid day from earliestDate() to latestDate(), both included.
    static bool acceptsDate(const QDate &date);
    // `text` as the ledger keeps it: without control characters (withoutControlCharacters)
    // and cut to at most `limit` units at a character boundary; the text itself (shared)
    // when it is so already. A cut text holds only its own characters.
    static QString keptText(const QString &text, qsizetype limit);

    TransactionEntryLimits() = delete;
};
