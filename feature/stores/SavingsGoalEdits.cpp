#include "stores/SavingsGoalEdits.h"

#include "core/Clock.h"
#include "stores/TransactionStore.h"

namespace SavingsGoalEdits {

std::optional<SavingsGoal> stored(TransactionStore &store, const QUuid &goalId)
{
    for (const SavingsGoal &goal : store.savingsGoals(std::nullopt)) {
        if (goal.id() == goalId)
            return goal;
    }
    return std::nullopt;
}

StoreResult<void> edit(TransactionStore &store, const QUuid &goalId, const QString &name, const Decimal &targetAmount,
                       const std::optional<QDateTime> &deadline, const std::optional<int> &targetMonths)
{
    std::optional<SavingsGoal> goal = stored(store, goalId);
    if (!goal)
        return {};
    goal->name = name;
    goal->targetAmount = targetAmount;
    goal->deadline = deadline;
    if (targetMonths)
        goal->targetMonths = *targetMonths;
    goal->modifiedAt = Clock::now();
    return store.updateSavingsGoal(*goal);
}

StoreResult<void> setTarget(TransactionStore &store, const QUuid &goalId, const Decimal &targetAmount)
{
    std::optional<SavingsGoal> goal = stored(store, goalId);
    if (!goal)
        return {};
    goal->targetAmount = targetAmount;
    goal->modifiedAt = Clock::now();
    return store.updateSavingsGoal(*goal);
}

} // namespace SavingsGoalEdits
