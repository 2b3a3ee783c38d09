#pragma once

#include "model/TransactionCategory.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The categories an expense may be given from outside the window: the built-in ones
// without business and revenue, in their order. Raw values are the categories' own;
// display names are fixed English texts. Any thread.
enum class ShortcutCategory {
    groceries, restaurants, housing, utilities, telecom, transport, car, health, personalCare,
    insurance, shopping, subscriptions, entertainment, sports, travel, children, education, pets,
    taxes, gifts, charity, loans, gambling, government, bankFees, salary, benefits, vouchers,
    sideIncome, refunds, transfers, savings, cash, other,
};

namespace ShortcutCategories {
// All 34 cases in declaration order.
const QList<ShortcutCategory> &allCases();
QString rawValue(ShortcutCategory category);
// Exactly one of the 34 raw values (case-sensitive, whole text); none otherwise.
std::optional<ShortcutCategory> fromRawValue(QStringView raw);
QString displayName(ShortcutCategory category);
// The type's display name, "Category".
QString typeDisplayName();
TransactionCategory transactionCategory(ShortcutCategory category);
}
