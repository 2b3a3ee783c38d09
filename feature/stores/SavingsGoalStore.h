#pragma once

#include "core/Decimal.h"
#include "model/SavingsGoal.h"
#include "model/Transaction.h"
#include "persistence/StoreResult.h"
#include "stores/LedgerStoreBase.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class FinancialEntityStore;
class ModelContext;
class SavingsGoalEntity;

// The savings goals, handed out as values, and the links of transactions to them.
// Lives on the GUI thread; made and owned by the TransactionStore, whose goal members
// call it.
//
// Writes change records, then end in `save`, the owner's: a goal's write may change
// ledger rows (a link, a freed row), and the owner's cached ledger must take them. A failed
// save is the owner's to report; a failed read before a write is kept in lastError().
class SavingsGoalStore : public LedgerStoreBase
{
    Q_OBJECT

public:
    using Save = std::function<StoreResult<void>()>;

    SavingsGoalStore(ModelContext &modelContext, FinancialEntityStore &entities, Save save, QObject *parent = nullptr);

    // Not archived, newest createdAt first. A goal without entity is the default
    // entity's; none asks for every goal.
    QList<SavingsGoal> savingsGoals(const std::optional<QUuid> &entityId);
    // savingsGoals() of the active entity.
    QList<SavingsGoal> savingsGoals();
    // Not completed, emergency funds first, then newest first.
    QList<SavingsGoal> activeSavingsGoals(const std::optional<QUuid> &entityId);
    QList<SavingsGoal> activeSavingsGoals();
    QList<SavingsGoal> completedSavingsGoals();
    // Among savingsGoals() of the active entity.
    std::optional<SavingsGoal> savingsGoal(const QUuid &id);
    // A new goal in "EUR" with nothing saved yet.
    StoreResult<void> createSavingsGoal(const QString &name, const Decimal &targetAmount,
                                        const std::optional<QDateTime> &deadline, const QString &iconName,
                                        const QString &colorHex, const std::optional<QUuid> &entityId);
    // Stores the value as it is.
    StoreResult<void> createSavingsGoal(const SavingsGoal &goal, const std::optional<QUuid> &entityId);
    // A goal that is not stored makes these no-ops, not errors. Archived goals count.
    StoreResult<void> updateSavingsGoal(const SavingsGoal &goal);
    StoreResult<void> updateSavingsGoalProgress(const QUuid &goalId, const Decimal &addAmount);
    StoreResult<void> archiveSavingsGoal(const QUuid &goalId);
    StoreResult<void> completeSavingsGoal(const QUuid &goalId);
    // Also frees its transactions, so they count in income and spending again.
    StoreResult<void> deleteSavingsGoal(const QUuid &goalId);
    // Counts the row's amount (sign dropped) towards the goal, once: a row linked to
    // another goal leaves that one first; linking it to its own goal changes nothing.
    StoreResult<void> linkTransaction(const QUuid &transactionId, const QUuid &goalId);
    // Takes the amount off its goal (never below 0) and removes the link.
    StoreResult<void> unlinkTransaction(const QUuid &transactionId);
    QList<Transaction> transactionsLinkedTo(const QUuid &goalId);
    // Active goals with a name word of 3 letters or more in the row's counterparty (or,
    // without one, its description), in any letter case.
    QList<SavingsGoal> suggestGoalsFor(const Transaction &transaction);

private:
    // Goals of the entity, archived ones included when asked.
    QList<std::shared_ptr<SavingsGoalEntity>> goalRecords(const std::optional<QUuid> &entityId, bool includeArchived);
    // The stored record of R with `id`, null when none is; a failed fetch is lastError().
    template<typename R>
    StoreResult<std::shared_ptr<R>> fetchRecord(const QUuid &id);
    // Fetches the goal and applies `change` to it, then saves; no goal is no error.
    template<typename Change>
    StoreResult<void> changeGoal(const QUuid &goalId, Change &&change);

    ModelContext &m_context;
    FinancialEntityStore &m_entities;
    Save m_save;
};
