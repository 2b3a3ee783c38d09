#pragma once

#include "core/Enum.h"
#include "model/TransactionCategory.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

// The 166 subcategories, each under one built-in category. The raw value is the case name.
enum class TransactionSubcategory {
#define TILLWISE_SUBCATEGORY(c, ...) c,
#include "model/TransactionSubcategory.inc"
#undef TILLWISE_SUBCATEGORY
};

QString rawValue(TransactionSubcategory subcategory);
template<> std::optional<TransactionSubcategory> fromRawValue<TransactionSubcategory>(QStringView raw);
template<> const QList<TransactionSubcategory> &allCases<TransactionSubcategory>();

// Named so that it does not collide with QObject::parent() inside QObject members.
TransactionCategory parentCategory(TransactionSubcategory subcategory);
QString iconName(TransactionSubcategory subcategory);
// "subcategory_" + snake_case raw value; `kids` shares "subcategory_pocket_money".
QString localizationKey(TransactionSubcategory subcategory);
QString displayName(TransactionSubcategory subcategory);

// The subcategories offered under a category, in declaration order. Never offers `kids`
// (an alias of `pocketMoney` kept so stored rows still read); empty for `other`.
QList<TransactionSubcategory> subcategories(TransactionCategory category);
bool hasSubcategories(TransactionCategory category);

size_t qHash(TransactionSubcategory subcategory, size_t seed = 0) noexcept;
