#pragma once

#include "core/Decimal.h"
#include "model/Transaction.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// Transactions as semicolon-separated text that a Belgian spreadsheet opens as it is.
//
// The header "Date;Description;Amount;Currency;Category;Subcategory;Counterparty;Communication"
// (";Account" added when `accountNames` is not empty), then one line per transaction,
// newest first (equal dates keep their order); lines end in LF, the last without one;
// UTF-8 without a byte-order mark. Dates "dd/MM/yyyy" in the process's time zone; amounts
// formatAmount(); category and subcategory as their localised names. Description,
// counterparty, communication and account name are outside text: one that begins with
// "=", "+", "-", "@", a tab or a CR gets a leading apostrophe (a spreadsheet would run it
// as a formula), and one that holds ";", '"', LF or CR is quoted with its quotes doubled.
// A transaction without an account, or with one the map lacks, gets the name under
// BankAccount::defaultAccountID(), else an empty cell. No state; any thread.
class CSVExportService
{
public:
    static QByteArray csvString(const QList<Transaction> &transactions, const QHash<QUuid, QString> &accountNames);
    // The same bytes in "Tillwise-export-yyyy-MM-dd.csv" (today, local) in a new private
    // temporary folder, the file readable by the user alone; its path, or none when the
    // folder or the file could not be written.
    static std::optional<QString> exportFile(const QList<Transaction> &transactions,
                                             const QHash<QUuid, QString> &accountNames);
    // "-12,50": rounded half to even to two decimals, "," before them, no grouping, ASCII
    // digits whatever the locale.
    static QString formatAmount(const Decimal &amount);

    CSVExportService() = delete;
};

// Newest first; equal dates keep their order. Shared by the exports.
QList<Transaction> newestFirst(const QList<Transaction> &transactions);
