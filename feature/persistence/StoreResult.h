#pragma once

#include "persistence/StoreError.h"

#include <utility>
#include <variant>

// The outcome of a store operation: a value or a StoreError, never both.
template<typename T>
class [[nodiscard]] StoreResult
{
public:
    StoreResult(T value) : m_state(std::in_place_index<0>, std::move(value)) {}  // NOLINT
    StoreResult(StoreError error) : m_state(std::in_place_index<1>, std::move(error)) {}  // NOLINT

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T &value() const & { return std::get<0>(m_state); }
    T &value() & { return std::get<0>(m_state); }
    T &&value() && { return std::get<0>(std::move(m_state)); }
    T valueOr(T fallback) const { return ok() ? value() : std::move(fallback); }
    const StoreError &error() const { return std::get<1>(m_state); }

private:
    std::variant<T, StoreError> m_state;
};

template<>
class [[nodiscard]] StoreResult<void>
{
public:
    StoreResult() = default;
    StoreResult(StoreError error) : m_failed(true), m_error(std::move(error)) {}  // NOLINT

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const StoreError &error() const { return m_error; }

private:
    bool m_failed = false;
    StoreError m_error;
};
