#pragma once

#include "core/Decimal.h"

#include <QString>
#include <QUuid>

// How far one savings goal that claims a share of the income is funded this month.
class GoalAllocation
{
public:
    GoalAllocation(QUuid goalId, QString goalName, QString iconName, QString colorHex, double allocationPercent,
                   Decimal targetAmount, Decimal contributedThisMonth, QUuid id = QUuid::createUuid());

    QUuid id;
    QUuid goalId;
    QString goalName;
    QString iconName;
    QString colorHex;
    double allocationPercent = 0;
    Decimal targetAmount;
    Decimal contributedThisMonth;
    // targetAmount - contributedThisMonth when above 0, else 0.
    Decimal remainingToContribute;

    bool isComplete() const { return contributedThisMonth >= targetAmount; }
    // contributed / target capped at 1; 0 when the target is not above 0.
    double progress() const;

    bool operator==(const GoalAllocation &) const = default;
};
