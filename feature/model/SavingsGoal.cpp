/*
 * Computes the figures read from a savings goal and from an emergency fund measured in months of
 * income. Nothing is cached, so a changed field shows in the next read. The goal's figures build
 * on one another: the capped progress and the percentage come from progressRatio, while isOverdue
 * and dailyAmountNeeded start from daysRemaining, which reads the clock. EmergencyFundProgress
 * works on its own copy of the goal and may put a target of months times income in place of the
 * goal's amount.
 */
#include "model/SavingsGoal.h"

#include "core/CheckedMath.h"
#include "core/Clock.h"
#include "core/Color.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
// Drawn when a goal's colorHex does not parse.
const QColor kStandardBlue(0, 122, 255);

// Divides as Decimal and converts only the quotient, so the amounts themselves are not rounded to
// double first. A division without a result reads as 0.
double ratio(const Decimal &numerator, const Decimal &denominator)
{
    const std::optional<Decimal> q = numerator.dividedBy(denominator);
    return q ? q->toDouble() : 0.0;
}
} // namespace

SavingsGoal::SavingsGoal(QUuid id, QString name, Decimal targetAmount, Decimal currentAmount, QString currency,
                         std::optional<QDateTime> deadline, bool isCompleted, bool isArchived, QDateTime createdAt,
                         QDateTime modifiedAt, std::optional<QDateTime> completedAt, QString iconName,
                         QString colorHex, std::optional<double> incomeAllocationPercent, bool isEmergencyFund,
                         std::optional<int> targetMonths)
    : name(std::move(name))
    , targetAmount(targetAmount)
    , currentAmount(currentAmount)
    , currency(std::move(currency))
    , deadline(std::move(deadline))
    , isCompleted(isCompleted)
    , isArchived(isArchived)
    , modifiedAt(std::move(modifiedAt))
    , completedAt(std::move(completedAt))
    , iconName(std::move(iconName))
    , colorHex(std::move(colorHex))
    , incomeAllocationPercent(incomeAllocationPercent)
    , isEmergencyFund(isEmergencyFund)
    , targetMonths(targetMonths)
    , m_id(id)
    , m_createdAt(std::move(createdAt))
{
}

// Not capped: 150 saved towards 100 gives 1.5. A zero or negative target gives 0 instead of
// dividing by it.
double SavingsGoal::progressRatio() const
{
    if (targetAmount <= Decimal(0))
        return 0.0;
    return ratio(currentAmount, targetAmount);
}

double SavingsGoal::progress() const
{
    if (targetAmount <= Decimal(0))
        return 0.0;
    // Capped above only; a negative currentAmount still gives a negative progress.
    return std::min(progressRatio(), 1.0);
}

// Built on the uncapped ratio, so 150 saved towards 100 reads 150 here while progress() stops at
// 1.0.
int SavingsGoal::progressPercent() const
{
    if (targetAmount <= Decimal(0))
        return 0;
    // A tiny target next to a large saved amount must not overflow the integer.
    return int(std::clamp<qint64>(clampedRoundToInt(progressRatio() * 100.0), INT_MIN, INT_MAX));
}

Decimal SavingsGoal::remainingAmount() const
{
    const Decimal rest = targetAmount - currentAmount;
    return rest.isNegative() ? Decimal(0) : rest;
}

std::optional<int> SavingsGoal::daysRemaining() const
{
    if (!deadline)
        return std::nullopt;
    // Both moments become local dates before they are subtracted, so the time of day drops out: at
    // 23:30, a deadline at 00:30 the next day is 1 day away. A past deadline gives a negative
    // count.
    const QDate today = Clock::now().toLocalTime().date();
    const QDate day = deadline->toLocalTime().date();
    return int(today.daysTo(day));
}

// The deadline's own day counts as 0 days, so a goal turns overdue only on the day after, and not
// once it is completed.
bool SavingsGoal::isOverdue() const
{
    const std::optional<int> days = daysRemaining();
    return days && *days < 0 && !isCompleted;
}

std::optional<Decimal> SavingsGoal::dailyAmountNeeded() const
{
    const std::optional<int> days = daysRemaining();
    const Decimal rest = remainingAmount();
    // None on the deadline's day and after it, which also keeps the divisor above zero. With 300
    // left and 30 days to go, the result is 10.
    if (!days || *days <= 0 || rest <= Decimal(0))
        return std::nullopt;
    return rest.dividedBy(Decimal(*days));
}

QColor SavingsGoal::color() const
{
    return colorFromHex(colorHex).value_or(kStandardBlue);
}

// Compares the timestamps too, so two goals that differ only in modifiedAt are unequal. A field
// added to the class must be added here as well.
bool SavingsGoal::operator==(const SavingsGoal &o) const
{
    return m_id == o.m_id && name == o.name && targetAmount == o.targetAmount && currentAmount == o.currentAmount
        && currency == o.currency && deadline == o.deadline && isCompleted == o.isCompleted
        && isArchived == o.isArchived && m_createdAt == o.m_createdAt && modifiedAt == o.modifiedAt
        && completedAt == o.completedAt && iconName == o.iconName && colorHex == o.colorHex
        && incomeAllocationPercent == o.incomeAllocationPercent && isEmergencyFund == o.isEmergencyFund
        && targetMonths == o.targetMonths;
}

EmergencyFundProgress::EmergencyFundProgress(SavingsGoal goal, Decimal monthlyIncome)
    : m_goal(std::move(goal))
    , m_monthlyIncome(monthlyIncome)
{
}

// The default serves only the month figures; targetAmount() looks at the goal's own month count
// and does not fall back to it.
int EmergencyFundProgress::targetMonths() const
{
    return m_goal.targetMonths.value_or(defaultTargetMonths);
}

Decimal EmergencyFundProgress::targetAmount() const
{
    // Without an income to count months of, the amount the user gave is the target.
    if (!m_goal.targetMonths || m_monthlyIncome <= Decimal(0))
        return m_goal.targetAmount;
    // Six months at an income of 2,000 make a target of 12,000, whatever the goal's own
    // targetAmount says.
    return m_monthlyIncome * Decimal(*m_goal.targetMonths);
}

// 5,000 saved at an income of 2,000 covers 2.5 months.
double EmergencyFundProgress::monthsCovered() const
{
    if (m_monthlyIncome <= Decimal(0))
        return 0.0;
    return ratio(m_goal.currentAmount, m_monthlyIncome);
}

double EmergencyFundProgress::fraction() const
{
    const Decimal target = targetAmount();
    if (target <= Decimal(0))
        return 0.0;
    return std::min(ratio(m_goal.currentAmount, target), 1.0);
}

// Judged by the computed target and not by the goal's isCompleted flag. A target of zero or less
// has fraction 0 and so is not complete.
bool EmergencyFundProgress::isComplete() const
{
    return fraction() >= 1.0;
}

Decimal EmergencyFundProgress::remainingAmount() const
{
    const Decimal rest = targetAmount() - m_goal.currentAmount;
    return rest.isNegative() ? Decimal(0) : rest;
}

double EmergencyFundProgress::monthsRemaining() const
{
    // 6 months less 2.5 covered leaves 3.5. Without an income nothing counts as covered, so the
    // full month count remains.
    const double rest = double(targetMonths()) - monthsCovered();
    return rest < 0 ? 0.0 : rest;
}
