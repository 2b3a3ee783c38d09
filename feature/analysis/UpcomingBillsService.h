#pragma once

#include "analysis/RecurringTransaction.h"
#include "analysis/UpcomingBill.h"
#include "model/Transaction.h"
#include "model/TransactionCategory.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QTimeZone>

// The bills due within 45 days: unpaid recurring charges, and the monthly payments of the
// bill categories that no listed series covers. Sorted by days until due, stable. Pure
// functions of their arguments and the calendar (the system zone by default); any thread.
// What they read of the whole list (the payees' last payments, the rows' order by date) is
// kept for the last few lists (KeptForList), so a second question over one list reads
// only the month it asks about.
class UpcomingBillsService
{
public:
    // utilities, telecom, insurance, subscriptions.
    static const QSet<TransactionCategory> &billCategories();

    static QList<UpcomingBill> upcomingBills(const QList<Transaction> &transactions,
                                             const QList<RecurringTransaction> &recurring,
                                             const QDateTime &referenceDate,
                                             const QTimeZone &calendar = QTimeZone::systemTimeZone());
    // The first `limit` of them; none for a limit of 0 or below.
    static QList<UpcomingBill> upcomingBills(const QList<Transaction> &transactions,
                                             const QList<RecurringTransaction> &recurring, int limit,
                                             const QDateTime &referenceDate,
                                             const QTimeZone &calendar = QTimeZone::systemTimeZone());
    // The category bills alone.
    static QList<UpcomingBill> upcomingBills(const QList<Transaction> &transactions, const QDateTime &referenceDate,
                                             const QTimeZone &calendar = QTimeZone::systemTimeZone());
    static QList<UpcomingBill> upcomingBills(const QList<Transaction> &transactions, int limit,
                                             const QDateTime &referenceDate,
                                             const QTimeZone &calendar = QTimeZone::systemTimeZone());
};
