#pragma once

#include "core/Decimal.h"
#include "model/SavingsGoal.h"
#include "model/Transaction.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <optional>
#include <utility>

// How much of the month's income to set aside first, where the income comes from and
// which goal to fund. A plain value.
class PayYourselfFirstSuggestion
{
public:
    PayYourselfFirstSuggestion(QUuid id, Decimal suggestedAmount, int suggestedPercentage, Decimal totalMonthlyIncome,
                               std::optional<int> currentSavingsRate, Decimal alreadySavedThisMonth,
                               std::optional<QString> incomeSourceName, bool isRecurringIncome,
                               std::optional<QString> topGoalName, std::optional<QUuid> topGoalId,
                               QDateTime currentMonth);

    const QUuid &id() const { return m_id; }
    const Decimal &suggestedAmount() const { return m_suggestedAmount; }  // a multiple of 5, 25 or more
    int suggestedPercentage() const { return m_suggestedPercentage; }     // 5, 10 or 15
    const Decimal &totalMonthlyIncome() const { return m_totalMonthlyIncome; }
    std::optional<int> currentSavingsRate() const { return m_currentSavingsRate; }
    const Decimal &alreadySavedThisMonth() const { return m_alreadySavedThisMonth; }
    const std::optional<QString> &incomeSourceName() const { return m_incomeSourceName; }
    bool isRecurringIncome() const { return m_isRecurringIncome; }
    const std::optional<QString> &topGoalName() const { return m_topGoalName; }
    const std::optional<QUuid> &topGoalId() const { return m_topGoalId; }
    const QDateTime &currentMonth() const { return m_currentMonth; }

    // The suggestion less what is saved already, never below zero.
    Decimal remainingAmount() const;
    bool isPartiallySaved() const;
    bool isComplete() const;

    bool operator==(const PayYourselfFirstSuggestion &) const = default;

private:
    QUuid m_id;
    Decimal m_suggestedAmount;
    int m_suggestedPercentage;
    Decimal m_totalMonthlyIncome;
    std::optional<int> m_currentSavingsRate;
    Decimal m_alreadySavedThisMonth;
    std::optional<QString> m_incomeSourceName;
    bool m_isRecurringIncome;
    std::optional<QString> m_topGoalName;
    std::optional<QUuid> m_topGoalId;
    QDateTime m_currentMonth;
};

// 5, 10 or 15 % of the reference month's income (savings rate under 5, under 20, 20 or
// more), rounded to a multiple of 5; none without income, under 25, or when goal
// deposits this month already reach it. Pure; any thread; months in the process's zone.
class PayYourselfFirstService
{
public:
    static Decimal minimumSuggestion() { return Decimal(25); }
    static Decimal roundingStep() { return Decimal(5); }

    static std::optional<PayYourselfFirstSuggestion> suggestion(const QList<Transaction> &transactions,
                                                                const QList<SavingsGoal> &goals,
                                                                const QDateTime &referenceDate);
    static std::optional<PayYourselfFirstSuggestion> suggestion(const QList<Transaction> &transactions,
                                                                const QList<SavingsGoal> &goals,
                                                                const QDateTime &referenceDate,
                                                                const QTimeZone &calendar);

    // Rounded (income − spending) / income in percent, halves away from zero, in decimal.
    static std::optional<int> savingsRate(const Decimal &income, const Decimal &spending);
    // The largest recurring income's merchant key (true), else the counterparty or
    // description of the month's largest income (false).
    static std::pair<std::optional<QString>, bool> incomeSource(const QList<Transaction> &transactions,
                                                                const QDateTime &referenceDate,
                                                                const QTimeZone &calendar);
    // Of the open goals, the earliest deadline, else the highest progress.
    static std::pair<std::optional<QString>, std::optional<QUuid>> topGoal(const QList<SavingsGoal> &goals);

    PayYourselfFirstService() = delete;
};
