#pragma once

#include "core/Enum.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

// Where a transaction came from. Readers of a stored text that does not parse use `unknown`.
enum class BankSource {
    crelan,
    fortis,
    belfius,
    kbc,
    ing,
    argenta,
    manual,
    unknown,
};

QString rawValue(BankSource source);
template<> std::optional<BankSource> fromRawValue<BankSource>(QStringView raw);
template<> const QList<BankSource> &allCases<BankSource>();

// The bank's own name for the six banks; a localised text for `manual` and `unknown`.
QString displayName(BankSource source);

size_t qHash(BankSource source, size_t seed = 0) noexcept;
