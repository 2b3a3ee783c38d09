#include "stores/TransactionStore.h"

#include "categorization/SmartCategorizationService.h"
#include "core/Clock.h"
#include "model/AccountType.h"
#include "model/IBANMatcher.h"
#include "model/TransactionEntity.h"
#include "persistence/ModelContext.h"
#include "stores/BankAccountStore.h"
#include "stores/ReviewGate.h"

namespace {

QString signatureOf(const Transaction &transaction)
{
    return TransactionEntity::makeSignature(transaction.date(), transaction.amount(), transaction.description());
}

void applyCategory(Transaction &row, TransactionCategory category, std::optional<TransactionSubcategory> subcategory,
                   float confidence)
{
    row.setCategory(category);
    row.setSubcategory(subcategory);
    row.setCategoryRawValue(rawValue(category));
    row.setConfidence(confidence);
}

} // namespace

StoreResult<QHash<QString, QList<std::shared_ptr<TransactionEntity>>>>
TransactionStore::storedSignatures(const std::optional<QUuid> &accountId)
{
    assertThread();
    const QUuid target = accountId.value_or(BankAccount::defaultAccountID());
    const bool isDefault = target == BankAccount::defaultAccountID();
    auto fetched = m_context.fetch<TransactionEntity>();
    if (!fetched)
        return fetched.error();
    QHash<QString, QList<std::shared_ptr<TransactionEntity>>> out;
    for (const auto &entity : fetched.value()) {
        const auto &own = entity->accountId();
        if (own ? *own == target : isDefault)
            out[entity->signature()].append(entity);
    }
    return out;
}

QSet<QUuid> TransactionStore::accountIdsWithTransactions(const QList<BankAccount> &accounts)
{
    QSet<QUuid> out;
    for (const BankAccount &account : accounts) {
        FetchDescriptor<TransactionEntity> one(TransactionEntity::Field::accountId == account.id());
        one.fetchLimit = 1;
        const auto counted = m_context.fetchCount(one);
        if (counted && counted.value() > 0)
            out.insert(account.id());
    }
    return out;
}

TransactionStore::CommitOutcome TransactionStore::commitImport(const ImportResult &result,
                                                               const std::optional<QUuid> &accountId,
                                                               bool allowsReviewPrompt)
{
    assertThread();
    CommitOutcome outcome;
    if (m_isImporting) {
        outcome.refused = true;
        return outcome;
    }
    setImporting(true);
    setLastError(std::nullopt);

    auto stored = storedSignatures(accountId);
    if (!stored) {
        setLastError(StoreFailure(stored.error()));
        setImporting(false);
        outcome.failed = true;
        return outcome;
    }
    QHash<QString, QList<std::shared_ptr<TransactionEntity>>> &bySignature = stored.value();
    QHash<QString, qsizetype> used;

    const QList<BankAccount> accounts = m_bankAccountStore->allAccounts();
    const AccountType targetType = m_bankAccountStore->account(accountId).accountType();
    const QSet<QUuid> tracked = accountIdsWithTransactions(accounts);
    const QDateTime now = Clock::now();

    qint64 enriched = 0;
    QList<std::shared_ptr<TransactionEntity>> inserted;
    for (Transaction row : result.transactions) {
        const QString signature = signatureOf(row);
        const auto match = bySignature.constFind(signature);
        qsizetype &k = used[signature];
        if (match != bySignature.cend() && k < match->size()) {
            const auto &entity = match->at(k++);
            if (!entity->counterpartyAccountNumber() && row.counterpartyAccountNumber()) {
                entity->setCounterpartyAccountNumber(row.counterpartyAccountNumber());
                entity->setModifiedAt(now);
                ++enriched;
            }
            ++outcome.skipped;
            continue;
        }

        if (row.counterpartyAccountNumber()) {
            if (const auto counterpart = IBANMatcher::accountMatching(row.counterpartyAccountNumber(), accounts)) {
                const ImpliedCategory implied =
                    impliedTransferCategory(targetType, row.amount(), counterpart->accountType());
                const bool plain = implied.category == TransactionCategory::transfers && !implied.subcategory;
                if (row.amount().signum() <= 0 || !plain || tracked.contains(counterpart->id())) {
                    applyCategory(row, implied.category, implied.subcategory, 1.0f);
                    row.setUserCorrected(false);
                }
            }
        }
        if (!row.category()) {
            const CategorizationResult decided =
                m_categorizationService->categorize(row, targetType, entityId(row.accountId()));
            applyCategory(row, decided.category, decided.subcategory, decided.confidence);
        }
        row.setAccountId(accountId);
        auto entity = std::make_shared<TransactionEntity>(row);
        m_context.insert(entity);
        inserted.append(entity);
    }

    if (auto saved = m_context.save(); !saved) {
        // The engine rolled back: nothing of this commit is stored.
        setLastError(StoreFailure(saved.error()));
        setImporting(false);
        outcome.failed = true;
        outcome.skipped = 0;
        return outcome;
    }
    outcome.inserted = inserted.size();
    if (outcome.inserted > 0 || enriched > 0)
        invalidateCaches();
    if (outcome.inserted > 0 && allowsReviewPrompt)
        m_reviewGate->requestReviewIfAppropriate(transactionCount());
    setImporting(false);
    return outcome;
}

DuplicateCheckResult TransactionStore::checkImportForDuplicates(const ImportResult &result,
                                                                const std::optional<QUuid> &accountId)
{
    // The commit compares with the default account's rows when no account is given.
    const QUuid target = accountId.value_or(BankAccount::defaultAccountID());
    QList<Transaction> existing;
    for (const Transaction &transaction : transactions())
        if (BankAccountStore::belongs(transaction, target))
            existing.append(transaction);
    return DuplicateDetectionService().checkForDuplicates(result.transactions, existing);
}

QList<DuplicateMatch> TransactionStore::checkQuickEntryForDuplicates(const Decimal &amount, const QString &description,
                                                                     const QDateTime &date)
{
    const Transaction entry(QUuid::createUuid(), date, description, amount, QStringLiteral("EUR"), std::nullopt,
                            std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, BankSource::manual,
                            Clock::now());
    return DuplicateDetectionService().findPotentialDuplicates(entry, transactions());
}

bool TransactionStore::addTransaction(const Decimal &amount, const QString &description, const QDateTime &date,
                                      const std::optional<TransactionCategory> &category,
                                      const std::optional<TransactionSubcategory> &subcategory,
                                      const std::optional<QUuid> &accountId, const std::optional<QString> &note)
{
    assertThread();
    std::optional<QUuid> account = accountId;
    if (!account && !m_bankAccountStore->accounts().isEmpty())
        account = m_bankAccountStore->defaultAccountId();
    Transaction row(QUuid::createUuid(), date, description, amount, QStringLiteral("EUR"), std::nullopt, std::nullopt,
                    std::nullopt, std::nullopt, std::nullopt, false, BankSource::manual, Clock::now());
    if (category) {
        row.setCategory(*category);
        row.setSubcategory(subcategory);
        row.setCategoryRawValue(rawValue(*category));
        row.setUserCorrected(true);
    } else {
        const CategorizationResult decided = m_categorizationService->categorize(row, AccountType::notSet, std::nullopt);
        applyCategory(row, decided.category, decided.subcategory, decided.confidence);
    }
    row.setAccountId(account);
    // The note goes on after the cascade, which decides without it.
    auto entity = std::make_shared<TransactionEntity>(row);
    entity->setCommunication(note);
    m_context.insert(entity);
    return saveAndInvalidate().ok();
}

bool TransactionStore::clearAll()
{
    assertThread();
    if (auto deleted = m_context.deleteAll<TransactionEntity>(); !deleted) {
        setLastError(StoreFailure(deleted.error()));
        return false;
    }
    return saveAndInvalidate().ok();
}
