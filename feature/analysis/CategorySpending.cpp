/*
 * Adds up spending per category into a fixed array, then turns that array into sorted lists. Both
 * ranked and changes build on totals, so they agree on which lines count, and both walk the array
 * in index order before the stable sort, which settles ties.
 */
#include "analysis/CategorySpending.h"

#include <algorithm>

namespace {

// Largest magnitude first; the stable sort keeps declaration order among equals.
void sortBySize(QList<CategorySpending::Amount> &amounts)
{
    std::stable_sort(amounts.begin(), amounts.end(), [](const auto &a, const auto &b) {
        return a.amount.abs() > b.amount.abs();
    });
}

} // namespace

CategoryTotals CategorySpending::totals(const QList<Transaction> &transactions)
{
    CategoryTotals totals{};
    for (const Transaction &t : transactions) {
        // The category is tested first because it is dereferenced for the array index below.
        if (!t.category() || !t.countsAsSpending())
            continue;
        totals[categoryIndex(*t.category())] += t.amount().abs();
    }
    return totals;
}

QList<CategorySpending::Amount> CategorySpending::ranked(const QList<Transaction> &transactions)
{
    const CategoryTotals sums = totals(transactions);
    const QList<TransactionCategory> &categories = allCases<TransactionCategory>();
    QList<Amount> result;
    for (std::size_t c = 0; c < kCategoryCount; ++c) {
        if (sums[c].signum() > 0)
            result.append(Amount{categories[qsizetype(c)], sums[c]});
    }
    sortBySize(result);
    return result;
}

QList<CategorySpending::Amount> CategorySpending::changes(const QList<Transaction> &current,
                                                          const QList<Transaction> &previous, qsizetype limit)
{
    const CategoryTotals now = totals(current);
    const CategoryTotals before = totals(previous);
    const QList<TransactionCategory> &categories = allCases<TransactionCategory>();
    QList<Amount> result;
    for (std::size_t c = 0; c < kCategoryCount; ++c) {
        // Categories present in only one period still appear: 0 now against 30 before gives -30.
        const Decimal delta = now[c] - before[c];
        if (!delta.isZero())
            result.append(Amount{categories[qsizetype(c)], delta});
    }
    sortBySize(result);
    // The cut follows the sort, so the largest changes survive: +10, -50 and +20 with a limit of 2
    // leave -50 and +20. A negative limit is raised to 0 and gives an empty list.
    if (result.size() > limit)
        result.resize(std::max<qsizetype>(limit, 0));
    return result;
}
