#pragma once

#include "import/LocalizedError.h"
#include "model/Transaction.h"

#include <QList>

#include <cstdlib>

// What every reader promises whatever the input: a refusal describes itself, and the
// transactions it does return are dated, described and newest first.
inline void checkRefusal(const LocalizedError &error)
{
    if (error.errorDescription().isEmpty())
        std::abort();
}

inline void checkTransactions(const QList<Transaction> &transactions)
{
    for (qsizetype i = 0; i < transactions.size(); ++i) {
        const Transaction &t = transactions[i];
        if (!t.date().isValid() || t.description().isEmpty() || t.currency().isEmpty())
            std::abort();
        if (i > 0 && transactions[i - 1].date() < t.date())
            std::abort();
    }
}
