#pragma once

#include "analysis/AlertSettingsSnapshot.h"
#include "core/Decimal.h"
#include "model/Transaction.h"
#include "model/TransactionCategory.h"

#include <QDateTime>
#include <QHash>
#include <QHashFunctions>
#include <QList>
#include <QTimeZone>
#include <QUuid>

#include <optional>

enum class WinType { perfectBudgetMonth, goodSavingsRate, budgetAdherence, spendingDecrease };

size_t qHash(WinType type, size_t seed = 0) noexcept;

// One win of a month, with the figures a message needs and no text.
class FinancialWin
{
public:
    FinancialWin(QUuid id, WinType type, std::optional<TransactionCategory> category, QString iconName,
                 std::optional<int> count, std::optional<int> total, std::optional<Decimal> amount,
                 std::optional<int> percent);

    const QUuid &id() const { return m_id; }
    WinType type() const { return m_type; }
    std::optional<TransactionCategory> category() const { return m_category; }
    const QString &iconName() const { return m_iconName; }
    std::optional<int> count() const { return m_count; }
    std::optional<int> total() const { return m_total; }
    const std::optional<Decimal> &amount() const { return m_amount; }
    std::optional<int> percent() const { return m_percent; }

    bool operator==(const FinancialWin &) const = default;

private:
    QUuid m_id;
    WinType m_type;
    std::optional<TransactionCategory> m_category;
    QString m_iconName;
    std::optional<int> m_count;
    std::optional<int> m_total;
    std::optional<Decimal> m_amount;
    std::optional<int> m_percent;
};

struct PositiveReinforcementResult
{
    QList<FinancialWin> wins;  // highest priority first, at most three
    bool hasEnoughData = false;
};

// Up to three wins of the reference month so far: every budget kept (100), a savings
// rate of 15 % or more (90), two or more budgets kept (80), one category at least 20 and
// 15 % below last month (70). Budgets are kept when strictly under their limit. Without
// category spending last month there is nothing to compare with: no wins. Pure; any
// thread; months in the process's zone.
class PositiveReinforcementService
{
public:
    static PositiveReinforcementResult wins(const QList<Transaction> &transactions,
                                            const AlertSettingsSnapshot &settings, const QDateTime &referenceDate);
    static PositiveReinforcementResult wins(const QList<Transaction> &transactions,
                                            const QHash<TransactionCategory, Decimal> &budgetLimits,
                                            const QDateTime &referenceDate);
    static PositiveReinforcementResult wins(const QList<Transaction> &transactions,
                                            const QHash<TransactionCategory, Decimal> &budgetLimits,
                                            const QDateTime &referenceDate, const QTimeZone &calendar);

    PositiveReinforcementService() = delete;
};
