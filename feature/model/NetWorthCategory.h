#pragma once

#include "core/Enum.h"

#include <QList>
#include <QString>

enum class NetWorthItemType {
    asset,
    liability,
};

QString rawValue(NetWorthItemType type);
template<> std::optional<NetWorthItemType> fromRawValue<NetWorthItemType>(QStringView raw);
template<> const QList<NetWorthItemType> &allCases<NetWorthItemType>();

// The categories of net-worth items: the first six are assets, the last six liabilities.
enum class NetWorthCategory {
    bankAccount,
    savingsAccount,
    investments,
    property,
    vehicle,
    otherAsset,
    mortgage,
    carLoan,
    personalLoan,
    studentLoan,
    creditCard,
    otherLiability,
};

QString rawValue(NetWorthCategory category);
template<> std::optional<NetWorthCategory> fromRawValue<NetWorthCategory>(QStringView raw);
template<> const QList<NetWorthCategory> &allCases<NetWorthCategory>();

QString localizationKey(NetWorthCategory category);
QString displayName(NetWorthCategory category);
QString iconName(NetWorthCategory category);
NetWorthItemType itemType(NetWorthCategory category);
// Whether the category's amounts count as investable assets.
bool isInvestable(NetWorthCategory category);

namespace NetWorthCategories {
const QList<NetWorthCategory> &assetCategories();
const QList<NetWorthCategory> &liabilityCategories();
} // namespace NetWorthCategories
