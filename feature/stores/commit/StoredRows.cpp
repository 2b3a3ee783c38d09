#include "stores/commit/StoredRows.h"

#include "model/BankAccount.h"
#include "model/TransactionEntity.h"
#include "model/TransactionEntryLimits.h"
#include "persistence/FetchDescriptor.h"

#include <algorithm>

namespace {

// The stored rows of the account (none: the default account, which also takes rows
// without account) by signature, each list in the table's order; with `wanted`, only
// those with one of its signatures (put in a table once a stored row is met: an account
// without rows costs none).
StoreResult<StoredBySignature> readSignatures(ModelContext &context, const std::optional<QUuid> &accountId,
                                              const QList<QString> *wanted)
{
    const QUuid target = accountId.value_or(BankAccount::defaultAccountID());
    const bool isDefault = target == BankAccount::defaultAccountID();
    struct Row
    {
        QString signature;
        StoredSignature stored;
    };
    // The account's rows, and the default account's rows without account, each read
    // through the index of accounts on its own: in the table's order as the index holds
    // them, where one predicate over both ranges would have every row sorted again.
    QList<Predicate<TransactionEntity>> ranges{TransactionEntity::Field::accountId == target};
    if (isDefault)
        ranges.append(TransactionEntity::Field::accountId.isNull());
    std::vector<Row> rows;
    std::optional<QSet<QString>> wantedSet;
    const auto isWanted = [&](const QString &signature) {
        if (!wanted)
            return true;
        if (!wantedSet)
            wantedSet.emplace(wanted->cbegin(), wanted->cend());
        return wantedSet->contains(signature);
    };
    for (const Predicate<TransactionEntity> &range : std::as_const(ranges)) {
        // Values only, of the four fields compared: no record per row. A row another
        // import cannot take is looked at and left (a large ledger is not kept whole).
        FetchDescriptor<TransactionEntity> descriptor(range);
        descriptor.propertiesToFetch = {TransactionEntity::Field::signature, TransactionEntity::Field::id,
                                        TransactionEntity::Field::accountId,
                                        TransactionEntity::Field::counterpartyAccountNumber};
        auto looked = context.fetchValues(descriptor, [&](const TransactionEntity &entity) {
            const auto &own = entity.accountId();
            if (!(own ? *own == target : isDefault) || !isWanted(entity.signature()))
                return false;
            rows.push_back(Row{entity.signature(),
                               StoredSignature{entity.persistentModelID().rowId(), entity.id(),
                                               !entity.counterpartyAccountNumber().has_value()}});
            return true;
        });
        if (!looked)
            return looked.error();
    }
    const auto byRowId = [](const Row &a, const Row &b) { return a.stored.rowId < b.stored.rowId; };
    if (!std::is_sorted(rows.cbegin(), rows.cend(), byRowId))
        std::stable_sort(rows.begin(), rows.end(), byRowId);
    StoredBySignature out;
    out.reserve(qsizetype(rows.size()));
    for (Row &row : rows)
        out[row.signature].append(row.stored);
    return out;
}

} // namespace

StoreResult<StoredBySignature> readStoredSignatures(ModelContext &context, const std::optional<QUuid> &accountId)
{
    return readSignatures(context, accountId, nullptr);
}

StoreResult<StoredBySignature> readWantedSignatures(ModelContext &context, const std::optional<QUuid> &accountId,
                                                    const QList<QString> &wanted)
{
    return readSignatures(context, accountId, &wanted);
}

QString signatureOf(const Transaction &transaction)
{
    return TransactionEntity::makeSignature(transaction.date(), transaction.amount(), transaction.description());
}

QStringList formerSignatures(const QList<ImportResult::FormerRow> &rows)
{
    QStringList signatures;
    signatures.reserve(rows.size());
    for (const ImportResult::FormerRow &row : rows) {
        signatures.append(TransactionEntity::makeSignature(
            row.date, row.amount, TransactionEntryLimits::keptText(row.description, TransactionEntryLimits::descriptionLimit)));
    }
    return signatures;
}

const StoredSignature *takeFormer(StoredRows &stored, const QStringList &signatures)
{
    const StoredSignature *first = nullptr;
    for (const QString &signature : signatures) {
        const StoredSignature *taken = stored.take(signature);
        if (!first)
            first = taken;
    }
    return first;
}
