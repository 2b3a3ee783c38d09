#pragma once

#include "analysis/ChatMessage.h"
#include "analysis/QuickInsightQuestion.h"
#include "core/Decimal.h"
#include "model/Transaction.h"
#include "model/TransactionCategory.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Factual answers about spending straight from the ledger, without a language model:
// the four queries behind the on-device assistant's tools (fixed English texts with
// localised category names and month labels, for the model to read) and the eight
// quick-insight answers (localised assistant messages with their figures). A month is
// given as any instant inside it, in the process's calendar. Money is written the
// Belgian Dutch way. Pure and stateless; any thread.
class SpendingQueryService
{
public:
    struct CategoryAmount
    {
        TransactionCategory category;
        Decimal amount;
    };
    struct MerchantAmount
    {
        QString name;
        Decimal amount;
    };

    // --- shared steps ---

    // The transactions of the month of `date`, in input order.
    static QList<Transaction> transactions(const QList<Transaction> &transactions, const QDateTime &inMonthOf);
    // Of those, the expenses: below zero, not linked to a goal, no income, transfer or
    // savings category (uncategorised ones count).
    static QList<Transaction> expenses(const QList<Transaction> &transactions, const QDateTime &inMonthOf);
    // Sum of the magnitudes.
    static Decimal expenseTotal(const QList<Transaction> &expenses);
    // Per category (uncategorised under `other`), in the order categories first appear.
    static QList<CategoryAmount> categoryTotals(const QList<Transaction> &expenses);
    // Per counterparty, or description without one, exactly as stored (case-sensitive).
    static QList<MerchantAmount> merchantTotals(const QList<Transaction> &expenses);
    // Largest first; a stable sort.
    static QList<CategoryAmount> ranked(QList<CategoryAmount> totals);
    static QList<MerchantAmount> ranked(QList<MerchantAmount> totals);
    // "Groceries: € 120,00 (40%)"; `total` above zero.
    static QString breakdownLine(TransactionCategory category, const Decimal &amount, const Decimal &total);
    // "No transactions in the ledger for March 2025.": the month holds no row and lies
    // before the ledger's first row or after today (Clock); none otherwise or for an
    // empty ledger. Every tool query answers so for such a month.
    static std::optional<QString> noLedgerRows(const QList<Transaction> &transactions, const QDateTime &month);
    // Full month name and year in the current locale ("March 2025").
    static QString monthLabel(const QDateTime &date);
    // amount / total × 100, cut toward zero, computed in decimals; 0 for a total of zero.
    static qint64 wholePercent(const Decimal &amount, const Decimal &total);

    // --- tool queries (English texts) ---

    static QString categorySpending(const QList<Transaction> &transactions, const QDateTime &month,
                                    TransactionCategory category);
    static QString spendingSummary(const QList<Transaction> &transactions, const QDateTime &month);
    static QString monthComparison(const QList<Transaction> &transactions, const QDateTime &month);
    // `limit` zero or more.
    static QString topMerchants(const QList<Transaction> &transactions, const QDateTime &month, qint64 limit);
    // The month's single largest expenses, most money first (the earlier of two equal
    // ones first), each by its counterparty or else its description; `limit` zero or more.
    static QString largestExpenses(const QList<Transaction> &transactions, const QDateTime &month, qint64 limit);

    // --- quick-insight answers (assistant messages) ---

    static ChatMessage answer(QuickInsightQuestion question, const QList<Transaction> &transactions,
                              const QDateTime &referenceDate);
    static ChatMessage topCategoryAnswer(const QList<Transaction> &transactions, const QDateTime &referenceDate);
    static ChatMessage monthOverMonthAnswer(const QList<Transaction> &transactions, const QDateTime &referenceDate);
    static ChatMessage biggestExpenseAnswer(const QList<Transaction> &transactions, const QDateTime &referenceDate);
    static ChatMessage categoryAnswer(TransactionCategory category, const QList<Transaction> &transactions,
                                      const QDateTime &referenceDate);
    // The series active now (Clock), whatever month is in view.
    static ChatMessage subscriptionTotalAnswer(const QList<Transaction> &transactions);
    static ChatMessage savingsRateAnswer(const QList<Transaction> &transactions, const QDateTime &referenceDate);
    static ChatMessage dailyAverageAnswer(const QList<Transaction> &transactions, const QDateTime &referenceDate);
    static ChatMessage forecastAnswer(const QList<Transaction> &transactions, const QDateTime &referenceDate);
    static ChatMessage topMerchantsAnswer(const QList<Transaction> &transactions, const QDateTime &referenceDate,
                                          qint64 limit);

    SpendingQueryService() = delete;
};
