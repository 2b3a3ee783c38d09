#include "stores/commit/CommitPlan.h"
#include "stores/commit/Cascade.h"

#include "persistence/FetchDescriptor.h"

#include <utility>

QSet<QUuid> accountsWithRows(ModelContext &context, const QList<BankAccount> &accounts)
{
    QSet<QUuid> out;
    for (const BankAccount &account : accounts) {
        FetchDescriptor<TransactionEntity> one(TransactionEntity::Field::accountId == account.id());
        one.fetchLimit = 1;
        const auto counted = context.fetchCount(one);
        if (counted && counted.value() > 0)
            out.insert(account.id());
    }
    return out;
}

void prepareRows(CommitPlan &plan)
{
    plan.cutSignatures.resize(size_t(plan.rows.size()));
}

void buildRows(Transaction *rows, CommitPlan &plan, const CommitSetting &setting, qsizetype from, qsizetype to)
{
    const QString *signatures = plan.signatures.constData();
    for (qsizetype i = from; i < to; ++i) {
        TransactionEntity::BackingData data = TransactionEntity::backingDataOf(rows[i], signatures[i], setting.now);
        data.accountId = setting.accountId;
        if (data.signature.size() != signatures[i].size() || data.signature != signatures[i])
            plan.cutSignatures[size_t(i)] = data.signature;
        rows[i] = TransactionEntity::storedValueOf(data);
    }
}

TransactionEntity::BackingData writtenData(const CommitPlan &plan, qsizetype i, const CommitSetting &setting)
{
    const QString &cut = plan.cutSignatures[size_t(i)];
    return TransactionEntity::backingDataOf(plan.rows.at(i), cut.isNull() ? plan.signatures.at(i) : cut, setting.now);
}

StoreResult<CommitPlan> planCommit(ModelContext &context, const QList<Transaction> &rows, const CommitSetting &setting,
                                   const FormerRows &formerRows, bool keepsStored)
{
    CommitPlan plan;
    // Read before the rows: a commit of another connection after it changes it.
    if (keepsStored)
        plan.storedVersion = context.dataVersion();
    // Only the stored rows that share a signature with an incoming row (or a row an
    // earlier reading made of one) can be taken: the others are looked at, not kept. The
    // incoming rows' own come first, in their order.
    QList<QString> wanted;
    wanted.reserve(rows.size());
    for (const Transaction &row : rows)
        wanted.append(signatureOf(row));
    for (const QList<ImportResult::FormerRow> &former : formerRows)
        wanted.append(formerSignatures(former));
    auto stored = readWantedSignatures(context, setting.accountId, wanted);
    if (!stored)
        return stored.error();
    const QSet<QUuid> tracked = accountsWithRows(context, setting.accounts);
    // Counted before the first row goes in: once they are in the context, a count reads the
    // whole table back, at the commit's peak. A failed count only costs the prompt.
    // A plan that keeps its reading (the pool's) leaves the count to the cascade's time.
    if (setting.countsLedger && !rows.isEmpty() && !keepsStored) {
        const auto counted = context.fetchCount(FetchDescriptor<TransactionEntity>());
        plan.ledgerBefore = counted ? counted.value() : 0;
    }
    auto storedRows = std::make_unique<StoredRows>(std::move(stored.value()));
    CounterpartAccounts counterparts(setting.accounts);
    QSet<QString> takenFormer;
    plan.rows.reserve(rows.size());
    plan.signatures.reserve(rows.size());
    plan.dates.reserve(size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Transaction &incomingRow = rows.at(i);
        QString signature = std::move(wanted[i]);
        const StoredSignature *storedRow = storedRows->take(signature);
        QStringList former;
        if (!storedRow && !formerRows.isEmpty()) {
            if (const auto found = formerRows.constFind(incomingRow.id()); found != formerRows.cend()) {
                former = formerSignatures(*found);
                storedRow = takeFormer(*storedRows, former);
                for (const QString &formerSignature : std::as_const(former))
                    takenFormer.insert(formerSignature);
            }
        }
        if (storedRow) {
            if (storedRow->lacksCounterpartyAccountNumber && incomingRow.counterpartyAccountNumber())
                plan.enrichments.insert(storedRow->rowId, {storedRow->id, *incomingRow.counterpartyAccountNumber()});
            ++plan.skipped;
            continue;
        }
        if (!former.isEmpty())
            plan.formerSignatures.insert(plan.rows.size(), std::move(former));
        Transaction row = incomingRow;
        if (const std::optional<QString> &number = row.counterpartyAccountNumber()) {
            if (const auto &counterpart = counterparts.matching(*number)) {
                const ImpliedCategory implied =
                    impliedTransferCategory(setting.targetType, row.amount(), counterpart->accountType());
                const bool plain = implied.category == TransactionCategory::transfers && !implied.subcategory;
                if (row.amount().signum() <= 0 || !plain || tracked.contains(counterpart->id())) {
                    applyCategory(row, implied.category, implied.subcategory, 1.0f);
                    row.setUserCorrected(false);
                }
            }
        }
        // The cascade decides the others' category after (it wants the reader's account),
        // changing the row in place on the pool's threads: its fields are made here rather
        // than on theirs, which share one heap.
        if (cascadeDecides(row))
            row.detach();
        plan.dates.push_back(row.date());
        plan.rows.append(std::move(row));
        plan.signatures.append(std::move(signature));
    }
    for (const QString &signature : std::as_const(plan.signatures)) {
        if (const qsizetype taken = storedRows->takenOf(signature))
            plan.matched.insert(signature, taken);
    }
    for (const QString &signature : std::as_const(takenFormer)) {
        if (const qsizetype taken = storedRows->takenOf(signature))
            plan.matched.insert(signature, taken);
    }
    if (plan.storedVersion)
        plan.stored = std::move(storedRows);
    return plan;
}
