#pragma once

#include "model/Transaction.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

// The one rule for which rows a figure adds up. A row belongs to a set of accounts when
// its account is one of them, a row without account when `takesRowsWithoutAccount`
// (the default entity's, or the default account's); with no set every row belongs. Of
// those, only the rows in `currencyCode` are added: a row in another currency is listed
// but never added as if it were in this one (no rate is known), and how many were left
// out is kept so the figure can say so (the shared other-currency note). Every sum of
// amounts (sections, account balances, the report, the widget feed, the command line)
// takes its rows through countedRows(). Any thread.
struct CountingRule
{
    std::optional<QSet<QUuid>> accountIds;  // none: every row belongs
    bool takesRowsWithoutAccount = true;
    QString currencyCode = QStringLiteral("EUR");

    bool belongs(const Transaction &transaction) const;
    bool isInCurrency(const Transaction &transaction) const { return isInCurrency(transaction, currencyCode); }
    // Whether a row is in `currencyCode` (compared as normalised).
    static bool isInCurrency(const Transaction &transaction, QStringView currencyCode);
};

// The membership part of the rule, for work that has the set at hand.
inline bool belongsToAccounts(const Transaction &transaction, const QSet<QUuid> &accountIds,
                              bool takesRowsWithoutAccount)
{
    const std::optional<QUuid> &account = transaction.accountId();
    return account ? accountIds.contains(*account) : takesRowsWithoutAccount;
}

struct CountedRows
{
    QList<Transaction> rows;      // the rows that belong and are in the currency, in order
    qsizetype otherCurrency = 0;  // the rows that belong but are in another currency
};

// The rows of `ledger` that `rule` counts; the ledger's own shared list when it is every
// row.
CountedRows countedRows(const QList<Transaction> &ledger, const CountingRule &rule);
