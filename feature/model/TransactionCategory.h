#pragma once

#include "core/Enum.h"

#include <QColor>
#include <QHashFunctions>
#include <QList>
#include <QString>

// The 36 built-in categories. Declaration order is the order of every list of them.
enum class TransactionCategory {
#define TILLWISE_CATEGORY(c, ...) c,
#include "model/TransactionCategory.inc"
#undef TILLWISE_CATEGORY
};

// Stored snake_case form ("personal_care"); the only identity of a category.
QString rawValue(TransactionCategory category);
template<> std::optional<TransactionCategory> fromRawValue<TransactionCategory>(QStringView raw);
template<> const QList<TransactionCategory> &allCases<TransactionCategory>();

QString iconName(TransactionCategory category);
// "#" and six upper-case hex digits.
QString colorHex(TransactionCategory category);
// Parsed from colorHex; the standard gray when that does not parse.
QColor color(TransactionCategory category);
QString dutchName(TransactionCategory category);
QString frenchName(TransactionCategory category);
// True for salary, benefits, vouchers, sideIncome, revenue and refunds only.
bool isIncome(TransactionCategory category);
// Localisation key of the display name: "category_<raw>", except "business".
QString localizationKey(TransactionCategory category);
QString displayName(TransactionCategory category);

// Hash of the raw value text, so it agrees with the stored form.
size_t qHash(TransactionCategory category, size_t seed = 0) noexcept;
