#pragma once

#include "core/Decimal.h"
#include "model/Transaction.h"
#include "model/TransactionCategory.h"

#include <QDateTime>
#include <QList>
#include <QTimeZone>
#include <QUuid>

#include <optional>

// A category the reference month spent less on than its average of the months before.
class SavingsNudge
{
public:
    SavingsNudge(QUuid id, TransactionCategory category, Decimal savedAmount, Decimal currentAmount,
                 Decimal averageAmount, QDateTime currentMonth);

    const QUuid &id() const { return m_id; }
    TransactionCategory category() const { return m_category; }
    const Decimal &savedAmount() const { return m_savedAmount; }      // whole, 5 or more
    const Decimal &currentAmount() const { return m_currentAmount; }  // 0 without spending
    const Decimal &averageAmount() const { return m_averageAmount; }  // not rounded
    const QDateTime &currentMonth() const { return m_currentMonth; }

    bool operator==(const SavingsNudge &) const = default;

private:
    QUuid m_id;
    TransactionCategory m_category;
    Decimal m_savedAmount;
    Decimal m_currentAmount;
    Decimal m_averageAmount;
    QDateTime m_currentMonth;
};

// The category furthest below its average over the three months before (averaged over
// the months with any spending; two of the three needed), by 5 or more. Categories are
// examined in declaration order, so an equal rounded saving goes to the earlier one.
// Pure; any thread; months in the process's zone.
class SavingsNudgeService
{
public:
    static Decimal minimumSaving() { return Decimal(5); }

    static std::optional<SavingsNudge> nudges(const QList<Transaction> &transactions, const QDateTime &referenceDate);
    static std::optional<SavingsNudge> nudges(const QList<Transaction> &transactions, const QDateTime &referenceDate,
                                              const QTimeZone &calendar);

    SavingsNudgeService() = delete;
};
