/*
 * Derives every list and figure afresh from the one stored list, so a change to it shows in the
 * next call and nothing has to be invalidated. The filters keep the stored order, and the two
 * sorted views sort stably, so equal entries keep it too. The yearly price impact is summed over
 * the list of price rises, so that figure and that list cover the same subscriptions.
 */
#include "analysis/SubscriptionsSummary.h"

#include "core/CalendarDates.h"

#include <algorithm>

QList<Subscription> SubscriptionsSummary::activeSubscriptions() const
{
    QList<Subscription> result;
    for (const Subscription &s : subscriptions) {
        if (s.isActive())
            result.append(s);
    }
    return result;
}

QList<Subscription> SubscriptionsSummary::inactiveSubscriptions() const
{
    QList<Subscription> result;
    for (const Subscription &s : subscriptions) {
        if (!s.isActive())
            result.append(s);
    }
    return result;
}

qsizetype SubscriptionsSummary::activeCount() const
{
    return std::count_if(subscriptions.cbegin(), subscriptions.cend(), [](const Subscription &s) { return s.isActive(); });
}

Decimal SubscriptionsSummary::monthlyTotal() const
{
    Decimal total;
    for (const Subscription &s : subscriptions) {
        if (s.isActive())
            total += s.monthlyCost();
    }
    return total;
}

Decimal SubscriptionsSummary::yearlyTotal() const
{
    // Adds up each subscription's own yearlyCost(); it is not twelve times monthlyTotal(), so a
    // change to one total does not carry over to the other.
    Decimal total;
    for (const Subscription &s : subscriptions) {
        if (s.isActive())
            total += s.yearlyCost();
    }
    return total;
}

QList<Subscription> SubscriptionsSummary::priceIncreases() const
{
    // The impact is stored beside its subscription so that it is worked out once per entry and not
    // at each comparison of the sort.
    QList<std::pair<Decimal, Subscription>> rises;
    for (const Subscription &s : subscriptions) {
        // The order of the tests matters: priceChange() is an optional and may be dereferenced
        // only after it has been found set.
        if (s.isActive() && s.priceChange() && s.priceChange()->isIncrease())
            rises.append({s.priceChange()->yearlyImpact(s.frequency()), s});
    }
    std::stable_sort(rises.begin(), rises.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<Subscription> result;
    result.reserve(rises.size());
    for (const auto &rise : rises)
        result.append(rise.second);
    return result;
}

Decimal SubscriptionsSummary::yearlyPriceIncreaseImpact() const
{
    Decimal total;
    // The dereference needs no test of its own, because priceIncreases() returns only
    // subscriptions with a price change.
    for (const Subscription &s : priceIncreases())
        total += s.priceChange()->yearlyImpact(s.frequency());
    return total;
}

QList<Subscription> SubscriptionsSummary::dueSoon(const QDateTime &date) const
{
    return dueSoon(date, CalendarDates::current());
}

QList<Subscription> SubscriptionsSummary::dueSoon(const QDateTime &date, const QTimeZone &calendar) const
{
    QList<Subscription> result;
    for (const Subscription &s : subscriptions) {
        if (s.isActive() && s.isDueSoon(date, calendar))
            result.append(s);
    }
    std::stable_sort(result.begin(), result.end(), [](const Subscription &a, const Subscription &b) {
        return a.nextExpectedDate() < b.nextExpectedDate();
    });
    return result;
}

std::pair<QList<Subscription>, QList<Subscription>> SubscriptionsSummary::partitioned(const QList<Subscription> &list,
                                                                                      const QSet<QUuid> &accountIds)
{
    std::pair<QList<Subscription>, QList<Subscription>> parts;
    for (const Subscription &s : list) {
        // A subscription without a latest account goes to the second part, and so does every one
        // when `accountIds` is empty.
        if (s.latestAccountId() && accountIds.contains(*s.latestAccountId()))
            parts.first.append(s);
        else
            parts.second.append(s);
    }
    return parts;
}
