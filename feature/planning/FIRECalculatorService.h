#pragma once

#include "core/Decimal.h"
#include "model/Transaction.h"
#include "planning/FIREProjection.h"

#include <QDateTime>
#include <QList>
#include <QTimeZone>

#include <functional>
#include <optional>

// Monthly averages of spending and income over the three calendar months before a
// reference date, and the FIRE projection built from them. Stateless and pure: callable
// on any thread. The caller picks the entity's transactions; nothing is filtered by entity.
class FIRECalculatorService
{
public:
    static constexpr int windowMonths = 3;

    // Average monthly spending (a positive magnitude) of the months 1..3 before the
    // reference month that hold counted spending; 0 when none does.
    static Decimal averageMonthlyExpenses(const QList<Transaction> &transactions, const QDateTime &referenceDate,
                                          const QTimeZone &calendar);
    // The same over counted income.
    static Decimal averageMonthlyIncome(const QList<Transaction> &transactions, const QDateTime &referenceDate,
                                        const QTimeZone &calendar);
    // Both averages in one pass over the rows; `visit`, when given, is also called for
    // every row that falls in one of the months, with the month's index (0: the month
    // just before), so a caller's own sums over those months share the pass.
    struct Averages
    {
        Decimal expenses;
        Decimal income;
    };
    static Averages averages(const QList<Transaction> &transactions, const QDateTime &referenceDate,
                             const QTimeZone &calendar,
                             const std::function<void(const Transaction &, int month)> &visit = {});

    // Expenses are the override when given, else 12 x the averaged spending; savings are
    // 12 x (income - spending) from the averages, at least 0, override or not.
    static FIREProjection projection(const QList<Transaction> &transactions, const Decimal &netWorth,
                                     double withdrawalRate, double realReturn, int currentAge,
                                     int targetRetirementAge, const std::optional<Decimal> &annualExpensesOverride,
                                     const QDateTime &referenceDate,
                                     const QTimeZone &calendar = QTimeZone::systemTimeZone());
};
