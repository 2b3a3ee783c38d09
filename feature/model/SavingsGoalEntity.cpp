/*
 * Moves savings goals between their stored record and the SavingsGoal value, and books
 * contributions on the record. Conversion copies field by field and leaves entityId out on the way
 * to the value. Contributions change the saved amount first and then compare it with the target,
 * so completion follows the new balance; update() instead takes the completion fields as given.
 */
#include "model/SavingsGoalEntity.h"

#include "core/Clock.h"

#include <algorithm>
#include <climits>

TILLWISE_DEFINE_STORED_RECORD(SavingsGoalEntity, SAVINGS_GOAL_ENTITY_FIELDS)

SavingsGoalEntity::SavingsGoalEntity(const QUuid &id, const QString &name, const Decimal &targetAmount,
                                     const Decimal &currentAmount, const QString &currency,
                                     const std::optional<QDateTime> &deadline, bool isCompleted, bool isArchived,
                                     const QDateTime &createdAt, const QDateTime &modifiedAt,
                                     const std::optional<QDateTime> &completedAt, const QString &iconName,
                                     const QString &colorHex, const std::optional<double> &incomeAllocationPercent,
                                     bool isEmergencyFund, const std::optional<qint64> &targetMonths)
    : SavingsGoalEntity()
{
    // The delegated default constructor has already run, so entityId, not set here, keeps its
    // default.
    setId(id);
    setName(name);
    setTargetAmount(targetAmount);
    setCurrentAmount(currentAmount);
    setCurrency(currency);
    setDeadline(deadline);
    setIsCompleted(isCompleted);
    setIsArchived(isArchived);
    setCreatedAt(createdAt);
    setModifiedAt(modifiedAt);
    setCompletedAt(completedAt);
    setIconName(iconName);
    setColorHex(colorHex);
    setIncomeAllocationPercent(incomeAllocationPercent);
    setIsEmergencyFund(isEmergencyFund);
    setTargetMonths(targetMonths);
}

// Keeps the goal's own id and both timestamps, unlike update(), which stamps the time of the call.
SavingsGoalEntity::SavingsGoalEntity(const SavingsGoal &g)
    : SavingsGoalEntity(g.id(), g.name, g.targetAmount, g.currentAmount, g.currency, g.deadline, g.isCompleted,
                        g.isArchived, g.createdAt(), g.modifiedAt, g.completedAt, g.iconName, g.colorHex,
                        g.incomeAllocationPercent, g.isEmergencyFund,
                        g.targetMonths ? std::optional<qint64>(*g.targetMonths) : std::nullopt)
{
}

SavingsGoal SavingsGoalEntity::toSavingsGoal() const
{
    // A stored month count outside the int range cannot come from the editor; clamp it.
    std::optional<int> months;
    // A stored 3,000,000,000 reads as 2,147,483,647, where a bare cast to int would not keep the
    // value.
    if (const std::optional<qint64> m = targetMonths())
        months = int(std::clamp<qint64>(*m, INT_MIN, INT_MAX));
    return SavingsGoal(id(), name(), targetAmount(), currentAmount(), currency(), deadline(), isCompleted(),
                       isArchived(), createdAt(), modifiedAt(), completedAt(), iconName(), colorHex(),
                       incomeAllocationPercent(), isEmergencyFund(), months);
}

void SavingsGoalEntity::update(const SavingsGoal &g)
{
    setName(g.name);
    setTargetAmount(g.targetAmount);
    setCurrentAmount(g.currentAmount);
    setCurrency(g.currency);
    setDeadline(g.deadline);
    setIsCompleted(g.isCompleted);
    setIsArchived(g.isArchived);
    setCompletedAt(g.completedAt);
    setIconName(g.iconName);
    setColorHex(g.colorHex);
    setIncomeAllocationPercent(g.incomeAllocationPercent);
    setIsEmergencyFund(g.isEmergencyFund);
    setTargetMonths(g.targetMonths ? std::optional<qint64>(*g.targetMonths) : std::nullopt);
    // The goal's own modifiedAt is ignored, so a copy read earlier cannot put an older time back.
    setModifiedAt(Clock::now());
}

void SavingsGoalEntity::addContribution(const Decimal &amount)
{
    setCurrentAmount(currentAmount() + amount);
    setModifiedAt(Clock::now());
    // Reaching the target exactly completes the goal: 80 plus 20 towards 100. A goal already
    // completed is skipped, so further contributions keep its first completedAt.
    if (!(currentAmount() < targetAmount()) && !isCompleted()) {
        setIsCompleted(true);
        setCompletedAt(Clock::now());
    }
}

void SavingsGoalEntity::removeContribution(const Decimal &amount)
{
    // The balance stops at zero: taking 50 from 30 leaves 0.
    const Decimal rest = currentAmount() - amount;
    setCurrentAmount(rest.isNegative() ? Decimal(0) : rest);
    setModifiedAt(Clock::now());
    // Reopens the goal only when the balance is below the target: 130 less 30 against 100 stays
    // completed, 130 less 40 does not. Clearing completedAt lets the next completion record a new
    // time.
    if (currentAmount() < targetAmount() && isCompleted()) {
        setIsCompleted(false);
        setCompletedAt(std::nullopt);
    }
}
