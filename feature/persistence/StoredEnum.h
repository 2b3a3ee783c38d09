#pragma once

#include "core/Enum.h"

#include <QString>

#include <optional>

// Typed access to an enumeration kept as its raw value in a String field. Reading parses
// exactly (case-sensitive) and never rewrites the stored text; writing stores rawValue().
//
//   BankSource bankSource() const { return storedEnum<BankSource>(bankSourceRawValue(), BankSource::unknown); }
//   void setBankSource(BankSource v) { setBankSourceRawValue(rawValue(v)); }
//   std::optional<TransactionCategory> category() const { return storedEnum<TransactionCategory>(categoryRawValue()); }
//   void setCategory(std::optional<TransactionCategory> v) { setCategoryRawValue(storedRawValue(v)); }

// Non-optional field with a catch-all case.
template<typename E>
E storedEnum(const QString &raw, E fallback)
{
    return fromRawValue<E>(raw).value_or(fallback);
}

// Non-optional field without a catch-all: none when the text names no case.
template<typename E>
std::optional<E> storedEnum(const QString &raw)
{
    return fromRawValue<E>(raw);
}

// Optional field: none when absent or when the text names no case.
template<typename E>
std::optional<E> storedEnum(const std::optional<QString> &raw)
{
    if (!raw)
        return std::nullopt;
    return fromRawValue<E>(*raw);
}

// Optional field with a catch-all for an absent or unknown text.
template<typename E>
E storedEnum(const std::optional<QString> &raw, E fallback)
{
    return storedEnum<E>(raw).value_or(fallback);
}

// The raw text to store for an optional case (none for none).
template<typename E>
std::optional<QString> storedRawValue(const std::optional<E> &value)
{
    if (!value)
        return std::nullopt;
    return rawValue(*value);
}
