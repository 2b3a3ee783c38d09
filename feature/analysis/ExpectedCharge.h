#pragma once

#include "core/Decimal.h"
#include "model/TransactionCategory.h"

#include <QDateTime>
#include <QString>

// A recurring charge expected in the forecast month.
struct ExpectedCharge
{
    QString counterpartyKey;
    QString displayName;
    Decimal amount;  // positive
    QDateTime dueDate;
    bool isOverdue = false;
    // Where the charge lands among the month's categories: that of the series' latest
    // payment.
    TransactionCategory category = TransactionCategory::other;

    // counterpartyKey, "|", the due date in seconds since 1970 as the shortest decimal
    // text that reads back to the same double, always with a fraction ("x|0.0").
    QString id() const;

    // The identity text shared with expected incomes.
    static QString identity(const QString &counterpartyKey, const QDateTime &dueDate);
};
