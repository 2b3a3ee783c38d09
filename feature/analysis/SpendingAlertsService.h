#pragma once

#include "analysis/AlertSettingsSnapshot.h"
#include "analysis/BudgetStatus.h"
#include "analysis/CategoryBudgetAlert.h"
#include "analysis/MonthlySpendingComparison.h"
#include "core/Decimal.h"
#include "model/Transaction.h"
#include "model/TransactionCategory.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QTimeZone>

#include <optional>

class SpendingAlertSettings;

// Month spending per category, the monthly comparison with a baseline, and budget
// alerts and status. Pure functions of their arguments and the calendar (the system
// zone where none is given); any thread, except the overloads over the live settings,
// which take one snapshot on the GUI thread.
class SpendingAlertsService
{
public:
    using CategoryAmounts = QHash<TransactionCategory, Decimal>;

    // Spending per category in the calendar month holding `date`: categorised expenses
    // only (no income kinds, transfers or savings), nothing linked to a goal; positive
    // amounts, an entry only for categories with spending.
    static CategoryAmounts categorySpending(const QList<Transaction> &transactions, const QDateTime &date,
                                            const QTimeZone &calendar);
    // The same for the month of each date, in one pass over the rows.
    static QList<CategoryAmounts> categorySpending(const QList<Transaction> &transactions,
                                                   const QList<QDateTime> &dates, const QTimeZone &calendar);

    static MonthlySpendingComparison monthlyComparison(const QList<Transaction> &transactions,
                                                       const AlertSettingsSnapshot &settings,
                                                       const QDateTime &referenceDate);
    static MonthlySpendingComparison monthlyComparison(const QList<Transaction> &transactions,
                                                       const AlertSettingsSnapshot &settings,
                                                       const QDateTime &referenceDate, const QTimeZone &calendar);
    static MonthlySpendingComparison monthlyComparison(const QList<Transaction> &transactions,
                                                       const SpendingAlertSettings &alertSettings,
                                                       const QDateTime &referenceDate);

    // Approaching or exceeded categories among those with a limit above zero: exceeded
    // first, then by share of the limit used.
    static QList<CategoryBudgetAlert> budgetAlerts(const QList<Transaction> &transactions,
                                                   const QHash<TransactionCategory, Decimal> &limits,
                                                   const QDateTime &referenceDate);
    static QList<CategoryBudgetAlert> budgetAlerts(const QList<Transaction> &transactions,
                                                   const QHash<TransactionCategory, Decimal> &limits,
                                                   const QDateTime &referenceDate, const QTimeZone &calendar);
    static QList<CategoryBudgetAlert> budgetAlerts(const QList<Transaction> &transactions,
                                                   const AlertSettingsSnapshot &settings,
                                                   const QDateTime &referenceDate);
    static QList<CategoryBudgetAlert> budgetAlerts(const QList<Transaction> &transactions,
                                                   const SpendingAlertSettings &alertSettings,
                                                   const QDateTime &referenceDate);

    // None unless the category has a limit above zero.
    static std::optional<BudgetStatus> budgetStatus(TransactionCategory category,
                                                    const QList<Transaction> &transactions,
                                                    const QHash<TransactionCategory, Decimal> &limits,
                                                    const QDateTime &referenceDate);
    static std::optional<BudgetStatus> budgetStatus(TransactionCategory category,
                                                    const QList<Transaction> &transactions,
                                                    const QHash<TransactionCategory, Decimal> &limits,
                                                    const QDateTime &referenceDate, const QTimeZone &calendar);
    static std::optional<BudgetStatus> budgetStatus(TransactionCategory category,
                                                    const QList<Transaction> &transactions,
                                                    const AlertSettingsSnapshot &settings,
                                                    const QDateTime &referenceDate);
    static std::optional<BudgetStatus> budgetStatus(TransactionCategory category,
                                                    const QList<Transaction> &transactions,
                                                    const SpendingAlertSettings &alertSettings,
                                                    const QDateTime &referenceDate);

    // The average month spending over the `months` months before the month starting at
    // `monthStart`, over the months that had spending; false when none had.
    static std::pair<CategoryAmounts, bool> averageSpending(const QList<Transaction> &transactions, int months,
                                                            const QDateTime &monthStart, const QTimeZone &calendar);

    // Whether a transaction counts toward the month spending of its category.
    static bool countsTowardCategorySpending(const Transaction &transaction);

    SpendingAlertsService() = delete;
};
