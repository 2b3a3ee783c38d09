#pragma once

#include "core/Decimal.h"

#include <QDateTime>
#include <QString>

// A recurring income expected in the forecast month.
struct ExpectedIncome
{
    QString counterpartyKey;
    QString displayName;
    Decimal amount;  // positive
    QDateTime dueDate;
    bool isOverdue = false;

    // As ExpectedCharge::id(): key, "|", shortest seconds text.
    QString id() const;
};
