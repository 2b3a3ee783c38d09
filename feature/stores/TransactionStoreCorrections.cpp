/*
 * Applies category corrections to stored transactions and passes on what can be learned from them.
 * The work has two halves: correct() changes a record in memory and returns a follow-up, and
 * finishCorrections() turns the collected follow-ups into learned rules and contributions. Callers
 * must save between the two, so that nothing is learned from a change that was not stored. The
 * search for similar rows compares merchant keys, which are kept in m_merchantKeys across calls
 * because they are costly to compute.
 */
#include "stores/TransactionStore.h"
#include "stores/commit/RecordsWithIds.h"

#include "categorization/LearnedRulesService.h"
#include "categorization/SmartCategorizationService.h"
#include "core/Clock.h"
#include "model/InterEntityTransfer.h"
#include "model/LearnedCategoryRule.h"
#include "persistence/ModelContext.h"
#include "persistence/StoredEnum.h"
#include "model/TransactionEntity.h"
#include "categorization/ModelVersion.h"
#include "backend/ContributionSubmitting.h"

#include <QPointer>

namespace {

QString merchantKeyOf(const TransactionEntity &row)
{
    return LearnedCategoryRule::merchantKey(row.counterparty(), row.transactionDescription());
}

QString appVersion()
{
    const QString version = QStringLiteral(TILLWISE_VERSION);
    return version.isEmpty() ? QStringLiteral("unknown") : version;
}

}  // namespace

// Changes the record in memory only; the caller saves and then hands the result to
// finishCorrections(). The follow-up copies what it needs from the row, so it stays usable
// whatever happens to the record afterwards.
TransactionStore::CorrectionFollowUp TransactionStore::correct(TransactionEntity &row, const Correction &correction)
{
    CorrectionFollowUp followUp;
    followUp.merchantKey = merchantKeyOf(row);
    followUp.entityId = entityId(row.accountId());
    followUp.ruleCategory = correction.builtIn;
    followUp.subcategory = correction.subcategory;
    followUp.direction = LearnedCategoryRule::directionOf(row.amount());
    // Read before the setters below overwrite it, since both branches compare the old category
    // with the new one.
    const std::optional<QString> previous = row.categoryRawValue();
    if (correction.builtInForm) {
        // Only a change between two built-in categories is worth sharing here.
        const std::optional<TransactionCategory> before = storedEnum<TransactionCategory>(previous);
        // A row without a category, or with one that is not built in, leaves before empty and so
        // yields no contribution in this form.
        if (before && before != correction.builtIn)
            followUp.contribution = std::make_pair(::rawValue(*before), correction.rawValue);
    } else {
        // Here a row without a category does count: it yields the pair of "unknown" and the new
        // raw value, unless the two are equal.
        const QString before = previous.value_or(QStringLiteral("unknown"));
        if (before != correction.rawValue)
            followUp.contribution = std::make_pair(before, correction.rawValue);
    }

    row.setCategoryRawValue(correction.rawValue);
    row.setSubcategoryRawValue(storedRawValue(correction.subcategory));
    // Takes the row out of later searches: findSimilarUncorrected() passes over rows with this
    // mark.
    row.setUserCorrected(true);
    row.setModifiedAt(Clock::now());
    return followUp;
}

// Expects the corrections to be saved already. Rules are merged per merchant, entity and
// direction, while contributions are made row by row.
void TransactionStore::finishCorrections(const QList<CorrectionFollowUp> &followUps)
{
    // Rules are written only now: the rule service saves the shared context, which
    // would have committed a half-done correction. One call per merchant and entity
    // leaves the same rule as one call per row (of each direction of the money).
    // All of them in one save of the rules.
    QList<LearnedRulesService::Correction> corrections;
    // Keys already taken by a later follow-up of the list.
    QSet<QString> learned;
    // Walked from the back so that the last correction of a key wins; prepending restores the
    // original order. Follow-ups A to x, B to y, A to z leave B to y, A to z.
    for (auto it = followUps.crbegin(); it != followUps.crend(); ++it) {
        // A category with no built-in counterpart teaches no rule. Skipping it before its key is
        // noted lets an earlier follow-up of the same merchant still give one.
        if (!it->ruleCategory)
            continue;
        // The direction is part of the key, so a payment to a merchant and a refund from it can
        // teach different categories.
        const QString key = LearnedRulesService::cacheKey(it->merchantKey, it->entityId)
                            + LearnedCategoryRule::rawValueOf(it->direction);
        if (learned.contains(key))
            continue;
        learned.insert(key);
        corrections.prepend({it->merchantKey, *it->ruleCategory, it->subcategory, it->entityId, it->direction});
    }
    m_categorizationService->learnedRulesService().recordCorrections(corrections);

    // Not merged like the rules: three rows of one merchant moved between the same two categories
    // ask for three submissions.
    for (const CorrectionFollowUp &followUp : followUps) {
        if (!followUp.contribution)
            continue;
        Contribution contribution;
        contribution.merchantKey = followUp.merchantKey;
        contribution.originalCategory = followUp.contribution->first;
        contribution.suggestedCategory = followUp.contribution->second;
        contribution.contributionType = Contribution::Type::correction;
        contribution.modelVersion = ModelVersion::bundled.string();
        contribution.appVersion = appVersion();
        // The answer may come after the store is gone; the service is shared.
        std::weak_ptr<ContributionSubmitting> service = m_contributionService;
        // The contribution is captured by value because the loop's variable is gone when a late
        // answer arrives; mutable allows the user id to be filled into that copy. Without a user
        // nothing is submitted.
        m_contributionService->currentUserId([service, contribution](std::optional<QUuid> user) mutable {
            auto submitter = service.lock();
            if (!user || !submitter)
                return;
            contribution.userId = *user;
            submitter->submit(contribution);
        });
    }
}

// With single given, ids is ignored and at most one record is read. Otherwise every record is read
// and filtered by ids here. All changes go into one save.
StoreResult<void> TransactionStore::correctRows(const std::optional<QUuid> &single, const QSet<QUuid> &ids,
                                                const Correction &correction)
{
    assertThread();
    FetchDescriptor<TransactionEntity> descriptor;
    if (single) {
        descriptor = FetchDescriptor<TransactionEntity>(TransactionEntity::Field::id == *single);
        descriptor.fetchLimit = 1;
    }
    auto rows = m_context.fetch(descriptor);
    if (!rows) {
        setLastError(rows.error());
        return rows.error();
    }
    // A row that no longer exists is not an error: there is nothing to correct, so nothing is
    // saved or learned.
    if (single && rows.value().isEmpty())
        return {};

    QList<CorrectionFollowUp> followUps;
    for (const auto &row : std::as_const(rows.value())) {
        if (single || ids.contains(row->id()))
            followUps.append(correct(*row, correction));
    }
    // A failed save returns before the follow-ups are used, so they are dropped with this call.
    if (auto saved = saveAndInvalidate(); !saved)
        return saved;
    finishCorrections(followUps);
    return {};
}

// The built-in category may be empty here, in which case finishCorrections() learns no rule. The
// false selects the comparison by raw text in correct().
TransactionStore::Correction TransactionStore::Correction::of(const AnyCategory &category,
                                                              std::optional<TransactionSubcategory> subcategory)
{
    return Correction{category.rawValue(), category.builtInCategory(), subcategory, false};
}

// Always carries a built-in category, so it can always teach a rule; the true selects the
// comparison between built-in categories in correct().
TransactionStore::Correction TransactionStore::Correction::builtInOf(TransactionCategory category,
                                                                     std::optional<TransactionSubcategory> subcategory)
{
    return Correction{::rawValue(category), category, subcategory, true};
}

// Finds the other rows of a merchant that the user has not corrected and that differ from the
// expected category or subcategory. A failed fetch gives an empty list, just as no match does.
QList<std::shared_ptr<TransactionEntity>>
TransactionStore::findSimilarUncorrected(const QString &merchantKey, const QUuid &excludingId,
                                         const QString &expectedCategory,
                                         const std::optional<QString> &expectedSubcategory)
{
    assertThread();
    const auto ofMerchant = [&](const QUuid &id, const std::optional<QString> &counterparty,
                                const QString &description) {
        return id != excludingId && cachedMerchantKey(id, counterparty, description) == merchantKey;
    };
    QList<std::shared_ptr<TransactionEntity>> rows;
    qsizetype ledgerSize = 0;
    const QList<Transaction> *ledger = m_ledger->held();
    // Pending changes are not in the snapshot, so with them, or with no ledger held, all records
    // are read instead.
    if (ledger && !m_context.hasChanges()) {
        // The ledger snapshot equals the stored rows while it is current and nothing is
        // pending: it names the candidates, and only their records are fetched.
        ledgerSize = ledger->size();
        QSet<QUuid> candidates;
        for (const Transaction &value : std::as_const(*ledger)) {
            if (!value.userCorrected() && ofMerchant(value.id(), value.counterparty(), value.description()))
                candidates.insert(value.id());
        }
        auto fetched = recordsWithIds(candidates);
        if (!fetched)
            return {};
        rows = std::move(fetched).value();
    } else {
        auto fetched = m_context.fetch(FetchDescriptor<TransactionEntity>());
        if (!fetched)
            return {};
        rows = std::move(fetched).value();
        ledgerSize = rows.size();
    }
    // Rows the store no longer holds leave entries behind; drop them now and then.
    if (m_merchantKeys.size() > 2 * ledgerSize + 1024)
        m_merchantKeys.clear();
    QList<std::shared_ptr<TransactionEntity>> similar;
    for (const auto &row : std::as_const(rows)) {
        // Needed for the full fetch, which brings corrected rows too; the ledger path has already
        // left them out.
        if (row->userCorrected())
            continue;
        // Both parts must match. With no expected subcategory, a row in the right category that
        // has a subcategory still counts as different.
        const bool inTarget =
            row->categoryRawValue() == expectedCategory && row->subcategoryRawValue() == expectedSubcategory;
        if (inTarget)
            continue;
        // The key last: it is the costly test.
        if (ofMerchant(row->id(), row->counterparty(), row->transactionDescription()))
            similar.append(row);
    }
    return similar;
}

StoreResult<QList<std::shared_ptr<TransactionEntity>>> TransactionStore::recordsWithIds(const QSet<QUuid> &ids)
{
    return ::recordsWithIds(m_context, ids);
}

// The reference points into m_merchantKeys, so use or copy it before the map is changed again.
const QString &TransactionStore::cachedMerchantKey(const QUuid &id, const std::optional<QString> &counterparty,
                                                   const QString &description)
{
    // Kept by row id and checked against the texts it came from, so an edited row, or a
    // copy of the id with other texts, gets its key anew.
    MerchantKeyEntry &entry = m_merchantKeys[id];
    // The valid flag tells a computed key from a newly created entry, whose blank texts could
    // equal those of a row.
    if (!entry.valid || entry.counterparty != counterparty || entry.description != description) {
        entry.counterparty = counterparty;
        entry.description = description;
        entry.key = LearnedCategoryRule::merchantKey(counterparty, description);
        entry.valid = true;
    }
    return entry.key;
}

QList<std::shared_ptr<TransactionEntity>> TransactionStore::similarTransactions(const Transaction &transaction)
{
    return findSimilarUncorrected(LearnedCategoryRule::merchantKey(transaction.counterparty(), transaction.description()),
                                  transaction.id(), transaction.categoryRawValue().value_or(QString()), std::nullopt);
}

// Stores the transfer and the new categories of its rows in one save. An id without a record is
// skipped, and the transfer is stored all the same.
StoreResult<void> TransactionStore::recordInterEntityTransfer(const std::shared_ptr<InterEntityTransfer> &transfer,
                                                              const QList<QPair<QUuid, TransactionCategory>> &categories)
{
    assertThread();
    m_context.insert(transfer);
    QList<CorrectionFollowUp> followUps;
    for (const auto &[id, category] : categories) {
        FetchDescriptor<TransactionEntity> descriptor(TransactionEntity::Field::id == id);
        descriptor.fetchLimit = 1;
        auto rows = m_context.fetch(descriptor);
        if (!rows) {
            // Drops the inserted transfer and the rows corrected earlier in the loop; left
            // pending, they would be written by the next save of this context.
            m_context.rollback();
            setLastError(rows.error());
            return rows.error();
        }
        if (!rows.value().isEmpty())
            followUps.append(correct(*rows.value().first(), Correction::builtInOf(category, std::nullopt)));
    }
    if (auto saved = saveAndInvalidate(); !saved)
        return saved;
    finishCorrections(followUps);
    return {};
}
