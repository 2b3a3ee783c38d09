#pragma once

#include "core/Enum.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The kinds of stored records the user can erase selectively, in the order the erase
// sheet lists them. Financial entities and inter-entity transfers have no kind of their
// own: they go only when every kind is erased together.
enum class ErasableDataKind {
    transactions,
    bankAccounts,
    customCategories,
    learnedRules,
    savingsGoals,
    netWorth,        // items and snapshots; counted by the items
    importMappings,  // remembered column mappings
};

QString rawValue(ErasableDataKind kind);
template<> std::optional<ErasableDataKind> fromRawValue<ErasableDataKind>(QStringView raw);
template<> const QList<ErasableDataKind> &allCases<ErasableDataKind>();

inline size_t qHash(ErasableDataKind kind, size_t seed = 0) noexcept
{
    return ::qHash(int(kind), seed);
}

// The identifier of a kind in lists: its raw value.
inline QString identifier(ErasableDataKind kind) { return rawValue(kind); }
QString titleKey(ErasableDataKind kind);
QString detailKey(ErasableDataKind kind);
QString title(ErasableDataKind kind);
QString detail(ErasableDataKind kind);
// A number of records of the kind, in the language's plural and grouping ("1 learned rule",
// "100.015 transacties"): the text of the title key followed by "_count".
QString countText(ErasableDataKind kind, qint64 count);
// The kind's symbol name.
QString iconName(ErasableDataKind kind);
// What erasing the kind leaves dangling, for the erase sheet: only accounts and custom
// categories warn, and not when the transactions that point at them go too.
std::optional<QString> dependencyWarning(ErasableDataKind kind, const QSet<ErasableDataKind> &selection);
