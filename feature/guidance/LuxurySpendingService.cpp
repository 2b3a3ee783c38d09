/*
 * Splits a month's categorised spending into essential, discretionary and luxury totals and names
 * the largest luxury categories. The category decides first, and within the luxury categories the
 * size of the single transaction decides between luxury and discretionary. One pass over the list
 * collects the totals; the percentage and the ranking are derived from them afterwards.
 */
#include "guidance/LuxurySpendingService.h"

#include "core/CalendarDates.h"
#include "guidance/GuidanceMath.h"

#include <QHash>

using C = TransactionCategory;

// Lets a SpendingTier serve as a key in Qt's hash containers.
size_t qHash(SpendingTier tier, size_t seed) noexcept
{
    return qHash(int(tier), seed);
}

// Must share no category with luxuryCategories: summary asks this set first, so a category in both
// would count as essential.
const QSet<TransactionCategory> &LuxurySpendingService::essentialCategories()
{
    static const QSet<C> set = {C::housing,   C::utilities,    C::groceries, C::health,
                                C::insurance, C::transport,    C::telecom,   C::car,
                                C::personalCare, C::children,  C::education, C::taxes};
    return set;
}

const QSet<TransactionCategory> &LuxurySpendingService::luxuryCategories()
{
    static const QSet<C> set = {C::restaurants, C::entertainment, C::shopping, C::subscriptions, C::sports,
                                C::travel,      C::pets,          C::gifts,    C::gambling};
    return set;
}

LuxurySpendingSummary LuxurySpendingService::summary(const QList<Transaction> &transactions,
                                                     const QDateTime &referenceDate)
{
    return summary(transactions, referenceDate, CalendarDates::current());
}

LuxurySpendingSummary LuxurySpendingService::summary(const QList<Transaction> &transactions,
                                                     const QDateTime &referenceDate, const QTimeZone &calendar)
{
    LuxurySpendingSummary result;
    // Year and month in one number, so the same month of another year does not match.
    const int month = guidance::monthKey(CalendarDates::localDate(referenceDate, calendar));
    QHash<TransactionCategory, Decimal> luxuryByCategory;
    for (const Transaction &t : transactions) {
        // Uncategorised expenses are not month expenses here.
        if (!t.countsAsSpending() || !t.category())
            continue;
        if (guidance::monthKey(CalendarDates::localDate(t.date(), calendar)) != month)
            continue;
        // Set before the tiers are tested, so a category in neither set also counts as data,
        // though it adds to none of the three totals here.
        result.hasEnoughData = true;
        const C category = *t.category();
        const Decimal amount = t.absoluteAmount();
        if (essentialCategories().contains(category)) {
            result.essentialTotal += amount;
        } else if (luxuryCategories().contains(category)) {
            // Strictly above: an amount equal to the threshold stays discretionary. Each
            // transaction is tested alone, so many small ones never add up to luxury.
            if (amount > luxuryThreshold()) {
                result.luxuryTotal += amount;
                ++result.luxuryTransactionCount;
                luxuryByCategory[category] += amount;
            } else {
                result.discretionaryTotal += amount;
            }
        }
    }
    const Decimal total = result.totalSpending();
    // With 45 discretionary and 22 luxury in a total of 200, 33.5 becomes 34; a total of zero
    // skips the division.
    if (total.signum() > 0)
        result.discretionaryPercentage = guidance::percentInt(result.discretionaryTotal + result.luxuryTotal, total,
                                                              RoundingMode::halfAwayFromZero);
    for (C category : guidance::categoriesInOrder(luxuryByCategory))
        result.topLuxuryCategories.append({category, luxuryByCategory.value(category)});
    // The stable sort keeps equal amounts in the declaration order set up above, so ties fall the
    // same way on each run.
    std::stable_sort(result.topLuxuryCategories.begin(), result.topLuxuryCategories.end(),
                     [](const auto &a, const auto &b) { return a.amount > b.amount; });
    // The size is checked first because resize would lengthen a shorter list with empty entries.
    if (result.topLuxuryCategories.size() > 3)
        result.topLuxuryCategories.resize(3);
    return result;
}
