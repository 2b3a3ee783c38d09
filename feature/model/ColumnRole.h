#pragma once

#include "core/Enum.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The role of one CSV column. The raw value is the case name; remembered column
// mappings store it, so it must never change. `debit` and `credit` are the two columns
// of a file that writes money out and money in apart, read only where no column holds
// the signed amount.
enum class ColumnRole {
    date,
    amount,
    debit,
    credit,
    balance,
    currency,
    counterparty,
    counterpartyAccount,
    communication,
    transactionType,
    account,
    ignore,
};

QString rawValue(ColumnRole role);
template<>
std::optional<ColumnRole> fromRawValue<ColumnRole>(QStringView raw);
template<>
const QList<ColumnRole> &allCases<ColumnRole>();

// Localisation key of the role's display text ("column_role_date", ...).
QString displayNameKey(ColumnRole role);
// The localised display text of the role.
QString displayName(ColumnRole role);
// True for the roles a CSV file cannot be read without: date and amount.
bool isRequired(ColumnRole role);
