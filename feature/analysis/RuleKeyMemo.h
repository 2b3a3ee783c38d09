#pragma once

#include "model/Transaction.h"

#include <QHash>
#include <QList>
#include <QString>

// The learned-rule merchant key of transactions (the trimmed counterparty's key, else
// the description's), worked out once per distinct text: one analysis call sees the same
// few hundred merchant texts over and over. Lives for one call on one thread.
class RuleKeyMemo
{
public:
    const QString &key(const Transaction &transaction);

private:
    // A counterparty text that trims to nothing maps to no entry in m_keys; blank marks it.
    QHash<QString, QString> m_byCounterparty;
    QHash<QString, bool> m_blankCounterparty;
    QHash<QString, QString> m_byDescription;
};

// Transactions grouped by rule key: the keys in order of first appearance and, for each,
// the indices of its transactions in input order. Indices, not copies.
struct RuleKeyGroups
{
    QList<QString> keys;
    QList<QList<qsizetype>> members;

    static RuleKeyGroups of(const QList<Transaction> &transactions, RuleKeyMemo &memo);
};
