/*
 * Selects the ledger rows that a counting rule accepts, in ledger order. Rows of the right
 * accounts that fail the currency test are only tallied; rows of other accounts leave no trace in
 * the result.
 */
#include "model/CountedRows.h"

#include "core/CurrencyCode.h"

bool CountingRule::belongs(const Transaction &transaction) const
{
    // Without an account list every row belongs, and takesRowsWithoutAccount is not consulted.
    return !accountIds || belongsToAccounts(transaction, *accountIds, takesRowsWithoutAccount);
}

bool CountingRule::isInCurrency(const Transaction &transaction, QStringView currencyCode)
{
    return sameCurrency(transaction.currency(), currencyCode);
}

CountedRows countedRows(const QList<Transaction> &ledger, const CountingRule &rule)
{
    CountedRows counted;
    qsizetype kept = 0;
    for (const Transaction &t : ledger) {
        if (!rule.belongs(t))
            continue;
        if (rule.isInCurrency(t))
            ++kept;
        else
            ++counted.otherCurrency;
    }
    // Every row: the same shared list, no value copied.
    if (kept == ledger.size()) {
        counted.rows = ledger;
        return counted;
    }
    // The first pass supplies the exact size, so the second appends without reallocating.
    counted.rows.reserve(kept);
    for (const Transaction &t : ledger) {
        if (rule.belongs(t) && rule.isInCurrency(t))
            counted.rows.append(t);
    }
    return counted;
}
