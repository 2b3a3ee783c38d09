/*
 * Runs stored rows through the categorisation service again and writes its answers back.
 * transactionsAffectedByAccountType() only finds the rows an account type would change;
 * applyAccountType() takes a set of ids and decides each row afresh before writing. Rows the user
 * corrected are left alone throughout, and both writing methods change the fetched entities first,
 * then store them in one save.
 */
#include "stores/TransactionStore.h"

#include "categorization/SmartCategorizationService.h"
#include "core/Clock.h"
#include "persistence/ModelContext.h"
#include "persistence/StoredEnum.h"
#include "model/TransactionEntity.h"

namespace {

// The new modification time matters beyond display: among copies sharing an id,
// removeDuplicateTransactions() keeps the one modified last.
void writeBack(TransactionEntity &row, const CategorizationResult &result)
{
    row.setCategoryRawValue(rawValue(result.category));
    row.setSubcategoryRawValue(storedRawValue(result.subcategory));
    row.setConfidence(result.confidence);
    row.setModifiedAt(Clock::now());
}

// The stored category already says what the result says (an unreadable subcategory
// text counts as none).
bool alreadyHas(const TransactionEntity &row, const CategorizationResult &result)
{
    return row.category() == result.category && row.subcategory() == result.subcategory;
}

}  // namespace

QList<std::shared_ptr<TransactionEntity>>
TransactionStore::transactionsAffectedByAccountType(const std::optional<QUuid> &accountId, AccountType type)
{
    assertThread();
    // Spares the fetch and a cascade run per row for a type that implies no category.
    if (!impliesCategory(type))
        return {};
    auto rows = m_context.fetch(FetchDescriptor<TransactionEntity>());
    if (!rows)
        return {};
    QList<std::shared_ptr<TransactionEntity>> affected;
    for (const auto &row : std::as_const(rows.value())) {
        // Two empty optionals compare equal, so an empty accountId selects the rows without an
        // account.
        if (row->accountId() != accountId || row->userCorrected())
            continue;
        // The cascade runs without entity here.
        const CategorizationResult result = m_categorizationService->categorize(row->toTransaction(), type, std::nullopt);
        if (result.source == CategorizationSource::accountType && !alreadyHas(*row, result))
            affected.append(row);
    }
    return affected;
}

qint64 TransactionStore::applyAccountType(AccountType type, const QSet<QUuid> &ids)
{
    assertThread();
    auto rows = m_context.fetch(FetchDescriptor<TransactionEntity>());
    if (!rows) {
        setLastError(rows.error());
        return 0;
    }
    qint64 rewritten = 0;
    for (const auto &row : std::as_const(rows.value())) {
        if (!ids.contains(row->id()) || row->userCorrected())
            continue;
        const CategorizationResult result = m_categorizationService->categorize(row->toTransaction(), type, std::nullopt);
        // Being in ids is not enough: when something other than the account type decides, the row
        // keeps its category and is not counted.
        if (result.source != CategorizationSource::accountType)
            continue;
        writeBack(*row, result);
        ++rewritten;
    }
    // Nothing was rewritten when the save failed.
    if (!saveAndInvalidate())
        return 0;
    return rewritten;
}

// Returns how many rows were written, including those whose category came out the same, or 0 when
// the fetch or the save fails.
qint64 TransactionStore::recategorizeAll(bool uncategorizedOnly)
{
    assertThread();
    auto rows = m_context.fetch(FetchDescriptor<TransactionEntity>());
    if (!rows) {
        setLastError(rows.error());
        return 0;
    }
    qint64 rewritten = 0;
    for (const auto &row : std::as_const(rows.value())) {
        if (row->userCorrected())
            continue;
        // A custom category the user did not set counts as uncategorised.
        if (uncategorizedOnly && row->category())
            continue;
        // Full confidence marks a category that was decided, not guessed.
        if (row->confidence() == 1.0f)
            continue;
        writeBack(*row, m_categorizationService->categorize(row->toTransaction(), AccountType::notSet, std::nullopt));
        ++rewritten;
    }
    if (!saveAndInvalidate())
        return 0;
    return rewritten;
}
