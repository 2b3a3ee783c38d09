#pragma once

#include "analysis/Subscription.h"
#include "core/Decimal.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QTimeZone>
#include <QUuid>

#include <utility>

// The subscriptions of one detection, highest monthly cost first, and the totals derived
// from them. Totals count active subscriptions only. A value; any thread.
struct SubscriptionsSummary
{
    QList<Subscription> subscriptions;

    QList<Subscription> activeSubscriptions() const;
    QList<Subscription> inactiveSubscriptions() const;
    qsizetype activeCount() const;
    Decimal monthlyTotal() const;
    Decimal yearlyTotal() const;
    // Active subscriptions whose last change was a rise, largest yearly impact first.
    QList<Subscription> priceIncreases() const;
    Decimal yearlyPriceIncreaseImpact() const;
    // Active subscriptions due within 0...7 days of `date`, earliest first.
    QList<Subscription> dueSoon(const QDateTime &date) const;
    QList<Subscription> dueSoon(const QDateTime &date, const QTimeZone &calendar) const;
    bool isEmpty() const { return subscriptions.isEmpty(); }

    // Those whose latest account is one of `accountIds`, and the rest; order kept.
    static std::pair<QList<Subscription>, QList<Subscription>> partitioned(const QList<Subscription> &list,
                                                                           const QSet<QUuid> &accountIds);

    bool operator==(const SubscriptionsSummary &) const = default;
};
