#pragma once

#include "analysis/RecurringTransactionDetector.h"
#include "analysis/SubscriptionPriceChange.h"
#include "analysis/SubscriptionsSummary.h"
#include "core/Decimal.h"
#include "model/Transaction.h"
#include "model/TransactionCategory.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <optional>

// Finds the subscriptions among the recurring charges: series whose category makes them
// one by default, or that the caller's verdict keeps. A value; `detect` is a pure function
// of its arguments and the calendar (the system zone where none is given), any thread.
class SubscriptionsService
{
public:
    // (counterparty key, default verdict) -> final verdict. Callers close it over a copy
    // of the decisions, never over the live decisions object.
    using Verdict = std::function<bool(const QString &, bool)>;

    static constexpr double minimumChangeRatio = 0.05;
    static const Decimal &minimumChangeAmount();   // 0.5
    static constexpr double variableAmountShare = 0.6;
    // Expense categories that are never subscriptions by default.
    static const QSet<TransactionCategory> &excludedCategories();

    SubscriptionsService() = default;  // the detector of every caller: 3, 0.6, 2
    explicit SubscriptionsService(RecurringTransactionDetector detector) : m_detector(detector) {}

    const RecurringTransactionDetector &detector() const { return m_detector; }

    SubscriptionsSummary detect(const QList<Transaction> &transactions, const QDateTime &referenceDate,
                                const Verdict &verdict = {}) const;
    SubscriptionsSummary detect(const QList<Transaction> &transactions, const QDateTime &referenceDate,
                                const Verdict &verdict, const QTimeZone &calendar) const;

    // A series with a negative average in a category that is neither income, transfer,
    // savings nor excluded.
    static bool isSubscriptionByDefault(const RecurringTransaction &series);

    // The change from the latest charge back to the most recent earlier one that differs
    // by at least 0.5 and 5 %; none for fewer than two charges, lists of unequal length or
    // variable amounts.
    static std::optional<SubscriptionPriceChange> priceChange(const QList<Decimal> &amounts,
                                                              const QList<QDateTime> &dates);
    // Amounts that keep changing (cents compared): all distinct, or for more than three
    // more than 60 % distinct.
    static bool hasVariableAmounts(const QList<Decimal> &amounts);

private:
    RecurringTransactionDetector m_detector;
};
