#pragma once

#include "import/ImportResult.h"
#include "model/Transaction.h"
#include "persistence/ModelContext.h"
#include "persistence/StoreResult.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// What an import is matched against: the stored rows of its account by signature, read as
// values (no record per row). A row is a copy of a stored one when their signatures (date,
// amount, description: TransactionEntity::makeSignature()) are equal. Any thread, on a
// context of that thread.

// A stored row as the duplicate match sees it: which record, and whether it lacks the
// counterparty account number a re-import may fill in.
struct StoredSignature
{
    qint64 rowId = 0;
    QUuid id;
    bool lacksCounterpartyAccountNumber = false;
};

using StoredBySignature = QHash<QString, QList<StoredSignature>>;

// Stored rows as a multiset: the k-th incoming row with a signature takes the k-th
// stored row with it, so genuine repeats within a statement are kept.
class StoredRows
{
public:
    // `taken`: how many stored rows of each signature earlier rows took already.
    explicit StoredRows(StoredBySignature bySignature, QHash<QString, qsizetype> taken = {})
        : m_bySignature(std::move(bySignature)), m_taken(std::move(taken))
    {
    }

    // The stored row this incoming row is a copy of, or none when it is new.
    const StoredSignature *take(const QString &signature)
    {
        const auto match = m_bySignature.constFind(signature);
        if (match == m_bySignature.cend())
            return nullptr;
        qsizetype &taken = m_taken[signature];
        return taken < match->size() ? &match->at(taken++) : nullptr;
    }

    qsizetype takenOf(const QString &signature) const { return m_taken.value(signature); }

private:
    StoredBySignature m_bySignature;
    QHash<QString, qsizetype> m_taken;
};

// Stored rows of the account (none: the default account, which also takes rows without
// account) by signature, each list in the table's order.
StoreResult<StoredBySignature> readStoredSignatures(ModelContext &context, const std::optional<QUuid> &accountId);
// The same, but only the rows with one of the `wanted` signatures (an import's own, and
// those earlier readings made of its rows): the others cannot be taken, and a large
// ledger's other rows are looked at, not kept.
StoreResult<StoredBySignature> readWantedSignatures(ModelContext &context, const std::optional<QUuid> &accountId,
                                                    const QList<QString> &wanted);

// A row's signature. Made on the thread that needs it, row by row: the heap has one arena
// for all threads (HugePageHeap), so pool threads making these short texts at once mostly
// wait for each other's allocations.
QString signatureOf(const Transaction &transaction);

// The signatures of the rows an earlier reading of a statement made of one row, their
// descriptions cut as the store cuts them.
QStringList formerSignatures(const QList<ImportResult::FormerRow> &rows);

// A row whose own signature is not stored is stored all the same when a row an earlier
// reading made of it is: a statement imported before its reader read it otherwise
// stores nothing twice. Every such stored row is taken; the first, or none.
const StoredSignature *takeFormer(StoredRows &stored, const QStringList &signatures);
