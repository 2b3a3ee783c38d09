#pragma once

#include "core/Decimal.h"
#include "model/Transaction.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// A null QString stands for an absent field, any other (also empty) for a present one.
inline std::optional<QString> presentUnlessNull(const QString &text)
{
    return text.isNull() ? std::nullopt : std::optional<QString>(text);
}

// A bank line with only the fields the keyword categoriser reads.
inline Transaction categorizerTransaction(QStringView amount, const QString &counterparty, const QString &description,
                                          const QString &communication = QString())
{
    const QDateTime when(QDate(2024, 3, 15), QTime(12, 0));
    return Transaction(QUuid::createUuid(), when, description, Decimal::parse(amount).value(), u"EUR"_qs,
                       presentUnlessNull(counterparty), presentUnlessNull(communication), std::nullopt, std::nullopt,
                       std::nullopt, false, BankSource::unknown, when);
}
