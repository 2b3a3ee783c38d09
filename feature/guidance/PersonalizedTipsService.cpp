#include "guidance/PersonalizedTipsService.h"

#include "analysis/RuleKeyMemo.h"

QHash<QString, QList<Transaction>> PersonalizedTipsService::transactionsByMerchant(const QList<Transaction> &transactions)
{
    RuleKeyMemo memo;
    const RuleKeyGroups groups = RuleKeyGroups::of(transactions, memo);
    QHash<QString, QList<Transaction>> result;
    result.reserve(groups.keys.size());
    for (qsizetype g = 0; g < groups.keys.size(); ++g) {
        QList<Transaction> &list = result[groups.keys.at(g)];
        list.reserve(groups.members.at(g).size());
        for (qsizetype index : groups.members.at(g))
            list.append(transactions.at(index));
    }
    return result;
}
