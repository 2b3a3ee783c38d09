#pragma once

#include "analysis/AlertSettingsSnapshot.h"
#include "analysis/JournalHighlight.h"
#include "analysis/MonthlyJournalEntry.h"
#include "core/Decimal.h"
#include "model/SavingsGoal.h"
#include "model/Transaction.h"
#include "model/TransactionCategory.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QTimeZone>

#include <optional>

namespace guidance {
class LedgerMonths;
}

// The progress journal of a ledger: newest first, at most twelve entries.
struct ProgressJournalResult
{
    QList<MonthlyJournalEntry> entries;
    bool hasEnoughData = false;  // exactly when there is an entry

    std::optional<MonthlyJournalEntry> mostRecentEntry() const;
    qsizetype entryCount() const { return entries.size(); }
};

// One entry for each calendar month before the reference date's month that holds
// transactions: the month's income, spending and savings rate, the budgets kept, the top
// three spending categories and up to five ranked highlights. A month compares only with
// the calendar month before, when that month has transactions; otherwise its entry has
// no savings-rate or category-change highlights.
// Pure and stateless; any thread. Every entry and highlight gets a new id on every call;
// ties between categories go by declaration order, so a result never depends on a hash
// seed.
class ProgressJournalService
{
public:
    static constexpr int maxMonths = 12;
    static constexpr int maxHighlights = 5;
    static constexpr int topCategoryCount = 3;
    static constexpr int minimumNoSpendDays = 3;
    static constexpr int savingsRateChangePoints = 5;

    struct Totals
    {
        Decimal income;
        Decimal spending;  // positive
        bool operator==(const Totals &) const = default;
    };

    // The snapshot's limits are the budgets.
    static ProgressJournalResult journal(const QList<Transaction> &transactions, const AlertSettingsSnapshot &settings,
                                         const QList<SavingsGoal> &goals, const QDateTime &referenceDate);
    static ProgressJournalResult journal(const QList<Transaction> &transactions,
                                         const QHash<TransactionCategory, Decimal> &budgetLimits,
                                         const QList<SavingsGoal> &goals, const QDateTime &referenceDate);
    static ProgressJournalResult journal(const QList<Transaction> &transactions,
                                         const QHash<TransactionCategory, Decimal> &budgetLimits,
                                         const QList<SavingsGoal> &goals, const QDateTime &referenceDate,
                                         const QTimeZone &calendar);

    // The first instants of the months with transactions before the reference month,
    // newest first.
    static QList<QDateTime> journalMonths(const QList<Transaction> &transactions, const QDateTime &referenceDate,
                                          const QTimeZone &calendar);
    static Totals monthTotals(const QList<Transaction> &transactions);
    static QList<MonthlyJournalEntry::CategoryAmount> topSpendingCategories(const QDateTime &month,
                                                                            const QList<Transaction> &transactions,
                                                                            const QTimeZone &calendar);
    static int noSpendDays(const QDateTime &month, const QList<Transaction> &transactions, const QTimeZone &calendar);
    static QList<JournalHighlight> highlights(const QDateTime &month, const std::optional<QDateTime> &previousMonth,
                                              const QList<Transaction> &transactions,
                                              const QHash<TransactionCategory, Decimal> &budgetLimits,
                                              const QList<SavingsGoal> &goals, std::optional<int> savingsRate,
                                              int underBudget, int budgeted,
                                              const QList<MonthlyJournalEntry::CategoryAmount> &topCategories,
                                              const QTimeZone &calendar);

    ProgressJournalService() = delete;

private:
    static QList<MonthlyJournalEntry::CategoryAmount> topSpendingCategories(const guidance::LedgerMonths &months,
                                                                            int monthKey);
    static int noSpendDays(const guidance::LedgerMonths &months, int monthKey);
    static QList<JournalHighlight> highlights(const guidance::LedgerMonths &months, int monthKey,
                                              std::optional<int> previousKey,
                                              const QList<SavingsGoal> &goals, std::optional<int> savingsRate,
                                              int underBudget, int budgeted,
                                              const QList<MonthlyJournalEntry::CategoryAmount> &topCategories);
};
