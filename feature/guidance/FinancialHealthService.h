#pragma once

#include "analysis/FinancialHealthScore.h"
#include "core/Decimal.h"
#include "model/Transaction.h"
#include "model/TransactionCategory.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QTimeZone>

#include <functional>

class LatestRun;
namespace guidance {
class LedgerMonths;
}
class QObject;
class SpendingAlertSettings;

// The budget limits of an entity's alert settings, copied so that they can travel to
// the thread pool: every category whose limit is set and above zero.
struct BudgetLimitsSnapshot
{
    QHash<TransactionCategory, Decimal> limits;

    BudgetLimitsSnapshot() = default;
    // GUI thread only (the settings holder asserts it).
    explicit BudgetLimitsSnapshot(const SpendingAlertSettings &settings);
};

// A month's financial health: savings rate, budget adherence, spending control and bill
// readiness, weighted 0.3 / 0.3 / 0.2 / 0.2 into a score of 0 to 100. The month is the one
// of the reference date; the bills look 45 days ahead from now, whichever month is in
// view (the bill component's basis text says so). Never fails: an empty case gives its
// neutral score and an em dash for its figure.
//
// The pure forms run on any thread; the asynchronous ones take the settings' snapshot on
// the GUI thread and compute in the pool.
class FinancialHealthService
{
public:
    static constexpr int billLookAheadDays = 45;

    // GUI thread: snapshot now, compute in the pool.
    static QFuture<FinancialHealthScore> score(const QList<Transaction> &transactions,
                                               const SpendingAlertSettings &settings, const QDateTime &referenceDate);
    // The same through a LatestRun: `deliver` runs on the GUI thread with the result of
    // the latest run only, while `receiver` lives. Returns the run's generation.
    static quint64 score(LatestRun &runner, QObject *receiver, const QList<Transaction> &transactions,
                         const SpendingAlertSettings &settings, const QDateTime &referenceDate,
                         std::function<void(const FinancialHealthScore &)> deliver);
    // The same result on the calling (GUI) thread.
    static FinancialHealthScore scoreOnMainThread(const QList<Transaction> &transactions,
                                                  const SpendingAlertSettings &settings,
                                                  const QDateTime &referenceDate);

    // Pure: the calendar of the process and Clock::now() for the bills.
    static FinancialHealthScore score(const QList<Transaction> &transactions,
                                      const QHash<TransactionCategory, Decimal> &limits,
                                      const QDateTime &referenceDate);
    static FinancialHealthScore score(const QList<Transaction> &transactions,
                                      const QHash<TransactionCategory, Decimal> &limits,
                                      const QDateTime &referenceDate, const QDateTime &now,
                                      const QTimeZone &calendar);

    static FinancialHealthScore::Component savingsRateComponent(const QList<Transaction> &monthTransactions);
    static FinancialHealthScore::Component budgetAdherenceComponent(const QList<Transaction> &monthTransactions,
                                                                    const QHash<TransactionCategory, Decimal> &limits);
    static FinancialHealthScore::Component spendingControlComponent(const QList<Transaction> &transactions,
                                                                    const QDateTime &referenceDate,
                                                                    const QTimeZone &calendar);
    // The same over a ledger already cut into months (the score's own cut).
    static FinancialHealthScore::Component spendingControlComponent(const guidance::LedgerMonths &months,
                                                                    const QDateTime &referenceDate);
    static FinancialHealthScore::Component billReadinessComponent(const QList<Transaction> &transactions,
                                                                  const QList<Transaction> &monthTransactions,
                                                                  const QDateTime &now, const QTimeZone &calendar);

    FinancialHealthService() = delete;
};
