#pragma once

#include "analysis/AlertSettingsSnapshot.h"
#include "core/Decimal.h"
#include "model/SavingsGoal.h"
#include "model/Transaction.h"
#include "model/TransactionCategory.h"
#include "planning/AllocationBreakdownItem.h"
#include "planning/GoalAllocationSummary.h"
#include "planning/IncomeAllocationResult.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QTimeZone>

#include <optional>
#include <utility>

class SpendingAlertSettings;

// Where one calendar month's income went (savings goals, budget limits, the rest) and how
// far each goal that claims a share of income is funded. Stateless and pure: callable on any
// thread. Nothing is filtered by entity; the caller passes one entity's data.
class IncomeAllocationService
{
public:
    struct Savings
    {
        Decimal total;
        QList<AllocationBreakdownItem> items;  // one per goal, largest first
    };

    // Counted income of the month that holds `month`.
    static Decimal monthlyIncome(const QList<Transaction> &transactions, const QDateTime &month,
                                 const QTimeZone &calendar);
    // What went into or came out of goals in the month (magnitudes, either sign), one line
    // per goal; a goal missing from `goals` gets a line of its own named "savings_goals".
    static Savings savingsThisMonth(const QList<Transaction> &transactions, const QList<SavingsGoal> &goals,
                                    const QDateTime &month, const QTimeZone &calendar);
    // Income, savings and every budget limit of the settings (each counts, whatever was
    // spent) in the month; none when the month has no income.
    static std::optional<IncomeAllocationResult> allocation(const QList<Transaction> &transactions,
                                                            const AlertSettingsSnapshot &settings,
                                                            const QList<SavingsGoal> &goals, const QDateTime &month,
                                                            const QTimeZone &calendar = QTimeZone::systemTimeZone());
    // The same over one snapshot of the live settings. GUI thread.
    static std::optional<IncomeAllocationResult> allocation(const QList<Transaction> &transactions,
                                                            const SpendingAlertSettings &alertSettings,
                                                            const QList<SavingsGoal> &goals, const QDateTime &month);
    // Each active goal with a share above 0 against the deposits made into it this month;
    // none when the month has no income or no goal claims a share.
    static std::optional<GoalAllocationSummary> goalAllocationSummary(
        const QList<Transaction> &transactions, const QList<SavingsGoal> &goals, const QDateTime &month,
        const QTimeZone &calendar = QTimeZone::systemTimeZone());
};
