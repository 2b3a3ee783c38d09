/*
 * Declares the goal value and the emergency-fund view over it. A goal is a plain copyable value:
 * its fields can be edited freely, and no setter checks them or keeps them in step, so isCompleted
 * and completedAt hold whatever the caller put there. EmergencyFundProgress takes a goal and an
 * income once and answers from those two.
 */
#pragma once

#include "core/Decimal.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// A savings goal as services and views pass it around. Derived figures are
// computed on every read.
class SavingsGoal
{
public:
    SavingsGoal(QUuid id, QString name, Decimal targetAmount, Decimal currentAmount, QString currency,
                std::optional<QDateTime> deadline, bool isCompleted, bool isArchived, QDateTime createdAt,
                QDateTime modifiedAt, std::optional<QDateTime> completedAt, QString iconName, QString colorHex,
                std::optional<double> incomeAllocationPercent, bool isEmergencyFund,
                std::optional<int> targetMonths);

    // Identity and creation time have no setter; they change only when a whole goal is assigned
    // over this one.
    const QUuid &id() const { return m_id; }
    const QDateTime &createdAt() const { return m_createdAt; }

    QString name;
    Decimal targetAmount;
    Decimal currentAmount;
    QString currency;
    std::optional<QDateTime> deadline;
    bool isCompleted = false;
    bool isArchived = false;
    QDateTime modifiedAt;
    std::optional<QDateTime> completedAt;
    QString iconName;
    QString colorHex;
    std::optional<double> incomeAllocationPercent;
    bool isEmergencyFund = false;
    // None makes EmergencyFundProgress measure against targetAmount instead of months of income.
    std::optional<int> targetMonths;

    double progressRatio() const;
    double progress() const;
    int progressPercent() const;
    Decimal remainingAmount() const;
    // Calendar days from today to the deadline's day, in the local time zone.
    std::optional<int> daysRemaining() const;
    bool isOverdue() const;
    std::optional<Decimal> dailyAmountNeeded() const;
    QColor color() const;

    bool operator==(const SavingsGoal &other) const;

private:
    QUuid m_id;
    QDateTime m_createdAt;
};

// The emergency-fund goal measured against a monthly income.
class EmergencyFundProgress
{
public:
    static constexpr int defaultTargetMonths = 6;

    EmergencyFundProgress(SavingsGoal goal, Decimal monthlyIncome);

    const SavingsGoal &goal() const { return m_goal; }
    const Decimal &monthlyIncome() const { return m_monthlyIncome; }

    int targetMonths() const;
    Decimal targetAmount() const;
    double monthsCovered() const;
    double fraction() const;
    bool isComplete() const;
    Decimal remainingAmount() const;
    double monthsRemaining() const;

private:
    // A copy, so later edits to the caller's goal do not reach these figures; build a new object
    // for them.
    SavingsGoal m_goal;
    Decimal m_monthlyIncome;
};
