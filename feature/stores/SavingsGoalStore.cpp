#include "stores/SavingsGoalStore.h"

#include "core/Clock.h"
#include "model/SavingsGoalEntity.h"
#include "model/TransactionEntity.h"
#include "persistence/ModelContext.h"
#include "stores/FetchById.h"
#include "stores/FinancialEntityStore.h"

#include <algorithm>

namespace {

QList<SavingsGoal> values(const QList<std::shared_ptr<SavingsGoalEntity>> &records)
{
    QList<SavingsGoal> goals;
    goals.reserve(records.size());
    for (const auto &record : records)
        goals.append(record->toSavingsGoal());
    return goals;
}

}  // namespace

SavingsGoalStore::SavingsGoalStore(ModelContext &modelContext, FinancialEntityStore &entities, Save save,
                                   QObject *parent)
    : LedgerStoreBase("SavingsGoalStore", parent), m_context(modelContext), m_entities(entities),
      m_save(std::move(save))
{
    assertThread();
}

QList<std::shared_ptr<SavingsGoalEntity>> SavingsGoalStore::goalRecords(const std::optional<QUuid> &entityId,
                                                                         bool includeArchived)
{
    assertThread();
    auto rows = m_context.fetch(FetchDescriptor<SavingsGoalEntity>());
    if (!rows)
        return {};
    const std::optional<QUuid> defaultEntity = entityId ? m_entities.defaultEntityId() : std::nullopt;
    QList<std::shared_ptr<SavingsGoalEntity>> kept;
    for (const auto &goal : std::as_const(rows.value())) {
        if (goal->isArchived() && !includeArchived)
            continue;
        // A goal without entity is the default entity's.
        if (entityId && (goal->entityId() ? goal->entityId() != entityId : defaultEntity != entityId))
            continue;
        kept.append(goal);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto &a, const auto &b) { return a->createdAt() > b->createdAt(); });
    return kept;
}

QList<SavingsGoal> SavingsGoalStore::savingsGoals(const std::optional<QUuid> &entityId)
{
    return values(goalRecords(entityId, false));
}

QList<SavingsGoal> SavingsGoalStore::savingsGoals()
{
    return savingsGoals(m_entities.activeEntityId());
}

QList<SavingsGoal> SavingsGoalStore::activeSavingsGoals(const std::optional<QUuid> &entityId)
{
    QList<SavingsGoal> goals = savingsGoals(entityId);
    goals.removeIf([](const SavingsGoal &goal) { return goal.isCompleted; });
    std::stable_sort(goals.begin(), goals.end(), [](const SavingsGoal &a, const SavingsGoal &b) {
        if (a.isEmergencyFund != b.isEmergencyFund)
            return a.isEmergencyFund;
        return a.createdAt() > b.createdAt();
    });
    return goals;
}

QList<SavingsGoal> SavingsGoalStore::activeSavingsGoals()
{
    return activeSavingsGoals(m_entities.activeEntityId());
}

QList<SavingsGoal> SavingsGoalStore::completedSavingsGoals()
{
    QList<SavingsGoal> goals = savingsGoals(m_entities.activeEntityId());
    goals.removeIf([](const SavingsGoal &goal) { return !goal.isCompleted; });
    return goals;
}

std::optional<SavingsGoal> SavingsGoalStore::savingsGoal(const QUuid &id)
{
    for (const SavingsGoal &goal : savingsGoals(m_entities.activeEntityId())) {
        if (goal.id() == id)
            return goal;
    }
    return std::nullopt;
}

StoreResult<void> SavingsGoalStore::createSavingsGoal(const QString &name, const Decimal &targetAmount,
                                                      const std::optional<QDateTime> &deadline,
                                                      const QString &iconName, const QString &colorHex,
                                                      const std::optional<QUuid> &entityId)
{
    assertThread();
    const QDateTime created = Clock::now();
    auto goal = std::make_shared<SavingsGoalEntity>(QUuid::createUuid(), name, targetAmount, Decimal(0),
                                                    QStringLiteral("EUR"), deadline, false, false, created,
                                                    Clock::now(), std::nullopt, iconName, colorHex, std::nullopt,
                                                    false, std::nullopt);
    goal->setEntityId(FinancialEntityStore::storableEntityId(entityId));
    m_context.insert(goal);
    return m_save();
}

StoreResult<void> SavingsGoalStore::createSavingsGoal(const SavingsGoal &value, const std::optional<QUuid> &entityId)
{
    assertThread();
    auto goal = std::make_shared<SavingsGoalEntity>(value);
    goal->setEntityId(FinancialEntityStore::storableEntityId(entityId));
    m_context.insert(goal);
    return m_save();
}

template<typename R>
StoreResult<std::shared_ptr<R>> SavingsGoalStore::fetchRecord(const QUuid &id)
{
    return fetchByIdOrReport<R>(m_context, id, [this](const StoreError &error) { fail(error); });
}

template<typename Change>
StoreResult<void> SavingsGoalStore::changeGoal(const QUuid &goalId, Change &&change)
{
    assertThread();
    auto goal = fetchRecord<SavingsGoalEntity>(goalId);
    if (!goal)
        return goal.error();
    if (!goal.value())
        return {};
    change(*goal.value());
    return m_save();
}

StoreResult<void> SavingsGoalStore::updateSavingsGoal(const SavingsGoal &value)
{
    return changeGoal(value.id(), [&](SavingsGoalEntity &goal) { goal.update(value); });
}

StoreResult<void> SavingsGoalStore::updateSavingsGoalProgress(const QUuid &goalId, const Decimal &addAmount)
{
    return changeGoal(goalId, [&](SavingsGoalEntity &goal) { goal.addContribution(addAmount); });
}

StoreResult<void> SavingsGoalStore::archiveSavingsGoal(const QUuid &goalId)
{
    return changeGoal(goalId, [](SavingsGoalEntity &goal) {
        goal.setIsArchived(true);
        goal.setModifiedAt(Clock::now());
    });
}

StoreResult<void> SavingsGoalStore::completeSavingsGoal(const QUuid &goalId)
{
    return changeGoal(goalId, [](SavingsGoalEntity &goal) {
        const QDateTime now = Clock::now();
        goal.setIsCompleted(true);
        goal.setCompletedAt(now);
        goal.setModifiedAt(now);
    });
}

StoreResult<void> SavingsGoalStore::deleteSavingsGoal(const QUuid &goalId)
{
    assertThread();
    auto goal = fetchRecord<SavingsGoalEntity>(goalId);
    if (!goal)
        return goal.error();
    if (!goal.value())
        return {};
    // Its transactions would otherwise stay out of income and spending for good.
    auto linked = m_context.fetch(FetchDescriptor<TransactionEntity>(
        TransactionEntity::Field::linkedGoalId == std::optional<QUuid>(goalId)));
    if (!linked) {
        fail(linked.error());
        return linked.error();
    }
    const QDateTime now = Clock::now();
    for (const auto &row : std::as_const(linked.value())) {
        row->setLinkedGoalId(std::nullopt);
        row->setModifiedAt(now);
    }
    m_context.delete_(goal.value());
    return m_save();
}

StoreResult<void> SavingsGoalStore::linkTransaction(const QUuid &transactionId, const QUuid &goalId)
{
    assertThread();
    auto row = fetchRecord<TransactionEntity>(transactionId);
    if (!row)
        return row.error();
    if (!row.value())
        return {};
    // Counted once: linking to its own goal again adds nothing.
    if (row.value()->linkedGoalId() == goalId)
        return {};
    auto goal = fetchRecord<SavingsGoalEntity>(goalId);
    if (!goal)
        return goal.error();
    if (!goal.value())
        return {};
    const Decimal magnitude = row.value()->amount().abs();
    // A row counts towards one goal: the old one gives the amount back first.
    if (const std::optional<QUuid> previous = row.value()->linkedGoalId()) {
        auto old = fetchRecord<SavingsGoalEntity>(*previous);
        if (!old)
            return old.error();
        if (old.value())
            old.value()->removeContribution(magnitude);
    }
    row.value()->setLinkedGoalId(goalId);
    row.value()->setModifiedAt(Clock::now());
    goal.value()->addContribution(magnitude);
    return m_save();
}

StoreResult<void> SavingsGoalStore::unlinkTransaction(const QUuid &transactionId)
{
    assertThread();
    auto row = fetchRecord<TransactionEntity>(transactionId);
    if (!row)
        return row.error();
    if (!row.value() || !row.value()->linkedGoalId())
        return {};
    auto goal = fetchRecord<SavingsGoalEntity>(*row.value()->linkedGoalId());
    if (!goal)
        return goal.error();
    if (goal.value())
        goal.value()->removeContribution(row.value()->amount().abs());
    row.value()->setLinkedGoalId(std::nullopt);
    row.value()->setModifiedAt(Clock::now());
    return m_save();
}

QList<Transaction> SavingsGoalStore::transactionsLinkedTo(const QUuid &goalId)
{
    assertThread();
    const FetchDescriptor<TransactionEntity> descriptor(
        TransactionEntity::Field::linkedGoalId == std::optional<QUuid>(goalId),
        {{TransactionEntity::Field::date, SortOrder::reverse}});
    auto rows = m_context.fetch(descriptor);
    if (!rows)
        return {};
    QList<Transaction> list;
    for (const auto &row : std::as_const(rows.value()))
        list.append(row->toTransaction());
    return list;
}

QList<SavingsGoal> SavingsGoalStore::suggestGoalsFor(const Transaction &transaction)
{
    const QString text = transaction.counterparty().value_or(transaction.description()).toLower();
    QList<SavingsGoal> suggested;
    for (const SavingsGoal &goal : activeSavingsGoals()) {
        const QStringList pieces = goal.name.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Short words ("de", "la", "my") would match almost any text.
        const bool matches = std::any_of(pieces.cbegin(), pieces.cend(), [&](const QString &piece) {
            return piece.size() >= 3 && text.contains(piece);
        });
        if (matches)
            suggested.append(goal);
    }
    return suggested;
}
