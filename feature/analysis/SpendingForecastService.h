#pragma once

#include "analysis/CategoryForecast.h"
#include "analysis/ExpectedCharge.h"
#include "analysis/ExpectedIncome.h"
#include "analysis/RecurringTransaction.h"
#include "analysis/SpendingForecast.h"
#include "model/Transaction.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <utility>

class TransactionIdIndex;

// Projects the month's spending to its end: spent so far, the recurring charges still
// expected, and the variable spending still to come at the weighted daily pace of the
// preceding months; beside it the recurring income still expected, the charges that seem
// missed and a forecast per category. A value; pure functions of their arguments and the
// calendar (the system zone where none is given); any thread.
class SpendingForecastService
{
public:
    // `recentMonthsCount`: the full months before the reference month that form the
    // history; at least 1 (every caller passes 3).
    explicit SpendingForecastService(int recentMonthsCount = 3);

    int recentMonthsCount() const { return m_recentMonthsCount; }

    SpendingForecast forecast(const QList<Transaction> &transactions, const QDateTime &referenceDate) const;
    SpendingForecast forecast(const QList<Transaction> &transactions, const QDateTime &referenceDate,
                              const QTimeZone &calendar) const;

    // The charges of the reference month still expected (due by the first instant of the
    // next month, unpaid by this month's spending), by due date; and those due before the
    // month and over a week ago that no nearby payment under a changed name explains.
    // Only charges take part: a series whose members are no spending (a savings transfer)
    // is passed over.
    static std::pair<QList<ExpectedCharge>, QList<ExpectedCharge>>
    computeExpectedCharges(const QList<RecurringTransaction> &expenseSeries, const QList<Transaction> &monthSpending,
                           const QList<Transaction> &transactions, const QDateTime &referenceDate,
                           const QTimeZone &calendar);
    // The recurring income still expected this month; an income due before the week of
    // grace is dropped, never reported as missed.
    static QList<ExpectedIncome> computeExpectedIncome(const QList<RecurringTransaction> &incomeSeries,
                                                       const QList<Transaction> &transactions,
                                                       const QDateTime &referenceDate, const QTimeZone &calendar);

    struct MemberName
    {
        QDateTime date;
        QString name;
    };
    // Per counterparty key, the merchant name of the series' latest member found in the
    // list (a later series with the same key wins).
    static QHash<QString, MemberName> latestMemberNames(const QList<RecurringTransaction> &series,
                                                        const QList<Transaction> &transactions);

private:
    int m_recentMonthsCount;
};
