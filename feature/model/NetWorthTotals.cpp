/*
 * Sums net-worth items by side and derives the debt ratio from the two totals.
 */
#include "model/NetWorthTotals.h"

NetWorthTotals::NetWorthTotals(const QList<std::shared_ptr<NetWorthItemEntity>> &items)
{
    for (const auto &item : items) {
        if (!item->isLiability())
            assets += item->amount();
    }
    for (const auto &item : items) {
        if (item->isLiability())
            liabilities += item->amount();
    }
}

std::optional<double> NetWorthTotals::debtToAssetRatio() const
{
    // Keeps a zero or negative divisor out, so there is no ratio without positive assets. Debts of
    // 50 against assets of 200 give 0.25.
    if (assets <= Decimal(0))
        return std::nullopt;
    const std::optional<Decimal> q = liabilities.dividedBy(assets);
    if (!q)
        return std::nullopt;
    return q->toDouble();
}

Decimal NetWorthTotals::investableAssets(const QList<std::shared_ptr<NetWorthItemEntity>> &items)
{
    Decimal sum;
    for (const auto &item : items) {
        // Items whose category cannot be read are left out here, though the constructor counts
        // them as assets.
        if (const std::optional<NetWorthCategory> c = item->category(); c && isInvestable(*c))
            sum += item->amount();
    }
    return sum;
}
