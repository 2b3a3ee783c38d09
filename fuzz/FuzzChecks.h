#pragma once

#include "import/LocalizedError.h"
#include "import/StatementRowChecks.h"
#include "model/Transaction.h"

#include <QList>

#include <cstdlib>

// What every reader promises whatever the input: a refusal describes itself, and the
// transactions it does return are dated, described (with visible text), newest first,
// and their texts hold no control character and stay within StatementRowChecks' limits.
inline void checkRefusal(const LocalizedError &error)
{
    if (error.errorDescription().isEmpty())
        std::abort();
}

inline bool isStoredText(QStringView text, qsizetype limit)
{
    if (text.size() > limit)
        return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t') || (u >= 0x7F && u < 0xA0))
            return false;
    }
    return true;
}

inline void checkTexts(const Transaction &t)
{
    if (!StatementRowChecks::hasVisibleText(t.description())
        || !isStoredText(t.description(), StatementRowChecks::descriptionLimit)
        || (t.counterparty() && !isStoredText(*t.counterparty(), StatementRowChecks::counterpartyLimit))
        || (t.communication() && !isStoredText(*t.communication(), StatementRowChecks::communicationLimit)))
        std::abort();
}

inline void checkTransactions(const QList<Transaction> &transactions)
{
    for (qsizetype i = 0; i < transactions.size(); ++i) {
        const Transaction &t = transactions[i];
        if (!t.date().isValid() || t.description().isEmpty() || t.currency().isEmpty())
            std::abort();
        checkTexts(t);
        if (i > 0 && transactions[i - 1].date() < t.date())
            std::abort();
    }
}
