/*
 * Groups transaction indices by merchant key, asking a memo for each key so that texts are
 * normalized once per distinct value.
 */
#include "analysis/RuleKeyMemo.h"

#include "core/Trim.h"
#include "model/LearnedCategoryRule.h"

// The returned reference points into a hash, and a later call that inserts may invalidate it, so
// copy the key if it must last.
const QString &RuleKeyMemo::key(const Transaction &transaction)
{
    if (const std::optional<QString> &counterparty = transaction.counterparty()) {
        const auto found = m_byCounterparty.constFind(*counterparty);
        if (found != m_byCounterparty.cend())
            return found.value();
        if (!m_blankCounterparty.contains(*counterparty)) {
            const QString trimmed = trimmedPlatform(*counterparty);
            if (!trimmed.isEmpty())
                return m_byCounterparty.insert(*counterparty, LearnedCategoryRule::normalizedMerchantKey(trimmed)).value();
            // Remembered so that this text is not trimmed again; the transaction then falls
            // through to its description.
            m_blankCounterparty.insert(*counterparty, true);
        }
    }
    const QString &description = transaction.description();
    const auto found = m_byDescription.constFind(description);
    if (found != m_byDescription.cend())
        return found.value();
    return m_byDescription.insert(description, LearnedCategoryRule::normalizedMerchantKey(description)).value();
}

RuleKeyGroups RuleKeyGroups::of(const QList<Transaction> &transactions, RuleKeyMemo &memo)
{
    RuleKeyGroups groups;
    QHash<QString, qsizetype> position;
    for (qsizetype i = 0; i < transactions.size(); ++i) {
        const QString &key = memo.key(transactions.at(i));
        auto it = position.constFind(key);
        if (it == position.cend()) {
            // The size before the append is the new key's index, valid in `keys` and `members`
            // alike because both grow together.
            it = position.insert(key, groups.keys.size());
            groups.keys.append(key);
            groups.members.append(QList<qsizetype>());
        }
        groups.members[it.value()].append(i);
    }
    return groups;
}
