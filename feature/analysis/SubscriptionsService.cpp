/*
 * Picks the subscriptions out of the recurring series found in a transaction list and sorts them
 * by monthly cost, dearest first. For each series a default rule on sign and category is offered
 * to the caller's verdict, which has the last word. The series' own charges then supply the latest
 * amount, the name, the account and the price change, while dates, frequency and confidence come
 * from the series. The month's payments are gathered once beforehand, to spot a charge made under
 * a changed name.
 */
#include "analysis/SubscriptionsService.h"

#include "analysis/RuleKeyMemo.h"
#include "analysis/TransactionIdIndex.h"
#include "core/CalendarDates.h"

#include <algorithm>
#include <cmath>

const Decimal &SubscriptionsService::minimumChangeAmount()
{
    // 5 x 10^-1, that is 0.5; built at the first call and shared from then on.
    static const Decimal amount = Decimal::fromParts(5, -1);
    return amount;
}

const QSet<TransactionCategory> &SubscriptionsService::excludedCategories()
{
    using C = TransactionCategory;
    static const QSet<TransactionCategory> excluded = {C::groceries, C::restaurants, C::cash,
                                                       C::shopping,  C::taxes,       C::government,
                                                       C::business,  C::bankFees,    C::other};
    return excluded;
}

bool SubscriptionsService::isSubscriptionByDefault(const RecurringTransaction &series)
{
    // A series without a category, or whose average is not negative, is no subscription unless the
    // verdict says so.
    const std::optional<TransactionCategory> category = series.category();
    if (!series.averageAmount().isNegative() || !category)
        return false;
    if (isIncome(*category) || *category == TransactionCategory::transfers || *category == TransactionCategory::savings)
        return false;
    return !excludedCategories().contains(*category);
}

SubscriptionsSummary SubscriptionsService::detect(const QList<Transaction> &transactions,
                                                  const QDateTime &referenceDate, const Verdict &verdict) const
{
    return detect(transactions, referenceDate, verdict, CalendarDates::current());
}

SubscriptionsSummary SubscriptionsService::detect(const QList<Transaction> &transactions,
                                                  const QDateTime &referenceDate, const Verdict &verdict,
                                                  const QTimeZone &calendar) const
{
    const QList<RecurringTransaction> series = m_detector.detectShared(transactions, referenceDate, calendar);
    if (series.isEmpty())
        return {};
    const TransactionIdIndex index(transactions);

    // This month's payments of either sign, shared by every series.
    const QDateTime monthStart = CalendarDates::startOfMonth(referenceDate, calendar);
    // The end is exclusive: a payment at the first instant of the next month is not this month's.
    const QDateTime monthEnd = CalendarDates::startOfNextMonth(referenceDate, calendar);
    RuleKeyMemo memo;
    QList<RecurringTransaction::PaidCandidate> candidates;
    for (const Transaction &t : transactions) {
        if (t.date() >= monthStart && t.date() < monthEnd)
            candidates.append(RecurringTransaction::PaidCandidate(t, memo));
    }

    // The cost is kept beside each subscription, so sorting need not work it out at every
    // comparison.
    QList<std::pair<Decimal, Subscription>> found;
    for (const RecurringTransaction &s : series) {
        const bool byDefault = isSubscriptionByDefault(s);
        // An empty verdict function falls back on the default; calling it would throw.
        if (!(verdict ? verdict(s.counterpartyKey(), byDefault) : byDefault))
            continue;
        QList<const Transaction *> charges = index.members(s);
        // Refunds and zero amounts are taken out, so they cannot pass for the latest price. A
        // series with nothing left is skipped.
        charges.erase(std::remove_if(charges.begin(), charges.end(),
                                     [](const Transaction *t) { return !t->amount().isNegative(); }),
                      charges.end());
        if (charges.isEmpty())
            continue;
        // Charges of the same instant keep their order in the list, so the later one there counts
        // as the latest.
        std::stable_sort(charges.begin(), charges.end(),
                         [](const Transaction *a, const Transaction *b) { return a->date() < b->date(); });
        // Two parallel lists, oldest first: priceChange() needs the amount and the date of a
        // charge at the same index.
        QList<Decimal> amounts;
        QList<QDateTime> dates;
        amounts.reserve(charges.size());
        dates.reserve(charges.size());
        for (const Transaction *t : charges) {
            amounts.append(t->amount().abs());
            dates.append(t->date());
        }
        const Transaction &latest = *charges.last();
        QString name = latest.merchantKey();
        if (name.trimmed().isEmpty())
            name = s.counterpartyKey();
        Subscription subscription(QUuid::createUuid(), s.counterpartyKey(), name, s.frequency(), s.category(),
                                  amounts.last(), s.averageAmount().abs(), s.lastOccurrence(), s.nextExpectedDate(),
                                  s.occurrenceCount(), s.confidence(), s.isActive(), priceChange(amounts, dates),
                                  latest.accountId());
        subscription.setCoveredByRenamedCharge(s.hasLooseMatch(candidates, calendar));
        // Read before the subscription is moved into the list, as its amounts must not be used
        // afterwards.
        const Decimal cost = subscription.monthlyCost();
        found.append({cost, std::move(subscription)});
    }
    // Series of equal cost keep the order in which the detector returned them.
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    SubscriptionsSummary summary;
    summary.subscriptions.reserve(found.size());
    for (auto &entry : found)
        summary.subscriptions.append(std::move(entry.second));
    return summary;
}

// Walks back from the newest charge and compares each earlier amount with the latest, not with its
// neighbour. Amounts 10, 12, 12 skip the equal pair, then find 10 against 12: a difference of 2
// and a ratio of 0.2. If that reaches minimumChangeRatio, the change is dated to the second
// charge, the first one after the old price.
std::optional<SubscriptionPriceChange> SubscriptionsService::priceChange(const QList<Decimal> &amounts,
                                                                         const QList<QDateTime> &dates)
{
    const qsizetype n = amounts.size();
    if (n < 2 || dates.size() != n || hasVariableAmounts(amounts))
        return std::nullopt;
    const Decimal &latest = amounts.at(n - 1);
    for (qsizetype i = n - 1; i >= 1; --i) {
        const Decimal &previous = amounts.at(i - 1);
        // Keeps the division below from a zero or negative divisor.
        if (previous.signum() <= 0)
            continue;
        const Decimal difference = (latest - previous).abs();
        // Both thresholds must be met: a difference of 0.4 is passed over however large its ratio,
        // while exactly 0.5 goes on to the ratio test.
        if (difference < minimumChangeAmount())
            continue;
        if ((difference / previous).toDouble() < minimumChangeRatio)
            continue;
        return SubscriptionPriceChange{previous, latest, dates.at(i)};
    }
    return std::nullopt;
}

// Tells bills that vary by nature from a fixed price that changed. Fewer than three charges are
// too few to tell, so two different amounts can still be a price change.
bool SubscriptionsService::hasVariableAmounts(const QList<Decimal> &amounts)
{
    const qsizetype n = amounts.size();
    if (n < 3)
        return false;
    QSet<double> distinct;
    // Rounded to two decimals, so that amounts differing only beyond them count as one: 9.991 and
    // 9.99 are the same.
    for (const Decimal &amount : amounts)
        distinct.insert(std::round(amount.toDouble() * 100.0) / 100.0);
    if (distinct.size() == n)
        return true;
    // Three charges with a repeated amount are not variable; the share below is tested from four
    // charges on.
    if (n == 3)
        return false;
    // Four distinct amounts in ten charges give 0.4; a share equal to the limit is not yet
    // variable.
    return double(distinct.size()) / double(n) > variableAmountShare;
}
