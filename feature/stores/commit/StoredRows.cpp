#include "stores/commit/StoredRows.h"

#include "model/BankAccount.h"
#include "model/TransactionEntity.h"
#include "model/TransactionEntryLimits.h"
#include "persistence/FetchDescriptor.h"

#include <algorithm>

StoreResult<StoredBySignature> readStoredSignatures(ModelContext &context, const std::optional<QUuid> &accountId)
{
    const QUuid target = accountId.value_or(BankAccount::defaultAccountID());
    const bool isDefault = target == BankAccount::defaultAccountID();
    struct Row
    {
        QString signature;
        StoredSignature stored;
        bool ofTarget = false;
    };
    // Values only, of the four fields compared, and of the account's rows only (through
    // the index of accounts): a large ledger is compared without a record per row.
    auto ofAccount = TransactionEntity::Field::accountId == target;
    if (isDefault)
        ofAccount = ofAccount || TransactionEntity::Field::accountId.isNull();
    FetchDescriptor<TransactionEntity> descriptor(ofAccount);
    descriptor.propertiesToFetch = {TransactionEntity::Field::signature, TransactionEntity::Field::id,
                                    TransactionEntity::Field::accountId,
                                    TransactionEntity::Field::counterpartyAccountNumber};
    auto fetched = context.fetchValues(descriptor, [&](const TransactionEntity &entity) {
        const auto &own = entity.accountId();
        if (!(own ? *own == target : isDefault))
            return Row{};
        return Row{entity.signature(),
                   StoredSignature{entity.persistentModelID().rowId(), entity.id(),
                                                     !entity.counterpartyAccountNumber().has_value()},
                   true};
    });
    if (!fetched)
        return fetched.error();
    // In the table's order, as a read of every row gives them: the index hands the rows
    // of the account and those without one apart.
    const auto byRowId = [](const Row &a, const Row &b) { return a.stored.rowId < b.stored.rowId; };
    if (!std::is_sorted(fetched.value().cbegin(), fetched.value().cend(), byRowId))
        std::stable_sort(fetched.value().begin(), fetched.value().end(), byRowId);
    StoredBySignature out;
    for (Row &row : fetched.value()) {
        if (row.ofTarget)
            out[row.signature].append(row.stored);
    }
    return out;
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
