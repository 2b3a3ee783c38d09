#pragma once

#include "model/Transaction.h"

#include <QHash>
#include <QList>
#include <QString>

// Personal tips drawn from the ledger. Pure functions over their arguments; any thread.
class PersonalizedTipsService
{
public:
    // The transactions by learned-rule merchant key (the trimmed counterparty's, else the
    // description's). Every transaction lands in exactly one group, in input order.
    static QHash<QString, QList<Transaction>> transactionsByMerchant(const QList<Transaction> &transactions);

    PersonalizedTipsService() = delete;
};
