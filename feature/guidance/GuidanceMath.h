#pragma once

#include "core/Decimal.h"
#include "model/Transaction.h"
#include "model/TransactionCategory.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QTimeZone>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

// Arithmetic and month bookkeeping the guidance engines share. Percentages are worked
// out in decimal and only then made whole, so 0.29 of an amount reads 29, never 28 as
// a product in floating point would give. Pure; any thread.
namespace guidance {

// numerator / denominator × 100, made whole with `mode`; none for a denominator of zero
// or a result beyond 64 bits.
std::optional<qint64> percent(const Decimal &numerator, const Decimal &denominator,
                              RoundingMode mode = RoundingMode::down);

// The same with an int result, clamped to the int range (the callers' ratios are small).
int percentInt(const Decimal &numerator, const Decimal &denominator, RoundingMode mode = RoundingMode::down);

// A month of the calendar as one number (year × 12 + month − 1), so consecutive months
// differ by one; 0 for an invalid date.
int monthKey(const QDate &date);
QDate monthOfKey(int key);

// The candidates sorted by priority, highest first, ties in the order given; the first
// `count` items.
template<typename T>
QList<T> ranked(QList<std::pair<T, int>> candidates, qsizetype count)
{
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto &a, const auto &b) { return a.second > b.second; });
    QList<T> result;
    for (qsizetype i = 0; i < candidates.size() && i < count; ++i)
        result.append(std::move(candidates[i].first));
    return result;
}

// The keys of a category map in declaration order, so that a tie between categories
// goes the same way on every run (a QHash's order changes with its seed).
template<typename V>
QList<TransactionCategory> categoriesInOrder(const QHash<TransactionCategory, V> &map)
{
    QList<TransactionCategory> result;
    result.reserve(map.size());
    for (TransactionCategory category : allCases<TransactionCategory>()) {
        if (map.contains(category))
            result.append(category);
    }
    return result;
}

// A ledger cut into calendar months of one zone in a single pass: each transaction's
// local day is worked out once, whatever number of months an engine then looks at. The
// cut of the last few lists is kept (known by the list's shared data, its size and the
// zone), so the sections over one list cut it once; a month's totals are added once per
// cut, the first time that month is asked. It refers to the list it was given, which must
// outlive it. Any thread.
class LedgerMonths
{
public:
    LedgerMonths(const QList<Transaction> &transactions, const QTimeZone &zone);

    const QTimeZone &zone() const { return m_zone; }
    // The local day of transaction `index` (of the list given); invalid for an invalid date.
    QDate day(qsizetype index) const;
    // The indexes of the transactions of a month, in input order.
    QList<qsizetype> indexes(int monthKey) const;
    // The same for the month of an instant.
    QList<qsizetype> indexes(const QDateTime &instant) const;
    // The transactions of a month, in input order.
    QList<Transaction> transactions(int monthKey) const;
    QList<Transaction> transactions(const QDateTime &instant) const;
    // The months that hold transactions (an invalid date holds none).
    QList<int> monthKeys() const;
    bool hasMonth(int monthKey) const;
    int keyOf(const QDateTime &instant) const;

    // Income and spending (positive) of a month, by the ledger-wide rules.
    Decimal income(int monthKey) const;
    Decimal spending(int monthKey) const;
    // Per-category spending of a month by the category-spending rule of the alerts.
    QHash<TransactionCategory, Decimal> categorySpending(int monthKey) const;
    // The days of a month with a spending by the ledger-wide rule.
    int spendingDayCount(int monthKey) const;

    const QList<Transaction> &all() const { return m_transactions; }

    // Lets go of the kept cuts (benchmarks that time a cut).
    static void forgetKeptCuts();

    struct Split;

private:
    const QList<Transaction> &m_transactions;
    QTimeZone m_zone;
    std::shared_ptr<const Split> m_split;
};

struct LedgerMonths::Split
{
    QList<QDate> days;
    QHash<int, QList<qsizetype>> months;
    struct Totals
    {
        Decimal income;
        Decimal spending;
        QHash<TransactionCategory, Decimal> categories;
        quint32 spendingDays = 0;  // bit d − 1: a spending on day d of the month
    };
    // A month's totals, added on the first question about that month.
    struct Month
    {
        mutable std::once_flag once;
        mutable Totals totals;
    };
    std::map<int, Month> totals;  // a slot for every key of `months`, made with the cut
    const Totals &totalsOf(int monthKey, const QList<Transaction> &transactions) const;
};

inline QDate LedgerMonths::day(qsizetype index) const { return m_split->days.at(index); }
inline QList<qsizetype> LedgerMonths::indexes(int monthKey) const { return m_split->months.value(monthKey); }
inline QList<int> LedgerMonths::monthKeys() const { return m_split->months.keys(); }
inline bool LedgerMonths::hasMonth(int monthKey) const { return m_split->months.contains(monthKey); }

} // namespace guidance
