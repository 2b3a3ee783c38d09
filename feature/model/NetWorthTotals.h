#pragma once

#include "core/Decimal.h"
#include "model/NetWorthItemEntity.h"

#include <QList>

#include <memory>
#include <optional>

// The sums of one entity's net-worth items.
struct NetWorthTotals
{
    Decimal assets;
    Decimal liabilities;

    NetWorthTotals() = default;
    NetWorthTotals(const Decimal &assets, const Decimal &liabilities) : assets(assets), liabilities(liabilities) {}
    // Items whose category does not parse count as assets.
    explicit NetWorthTotals(const QList<std::shared_ptr<NetWorthItemEntity>> &items);

    Decimal netWorth() const { return assets - liabilities; }
    // None when there are no positive assets to divide by.
    std::optional<double> debtToAssetRatio() const;

    static Decimal investableAssets(const QList<std::shared_ptr<NetWorthItemEntity>> &items);

    bool operator==(const NetWorthTotals &) const = default;
};
