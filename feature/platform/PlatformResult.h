#pragma once

#include <QString>

#include <utility>
#include <variant>

// A failure of a platform layer, described by a text that can be shown as it is.
struct PlatformError
{
    QString description;
};

// The outcome of a platform-layer operation: a value or a PlatformError.
template<typename T>
class [[nodiscard]] PlatformResult
{
public:
    PlatformResult(T value) : m_state(std::in_place_index<0>, std::move(value)) {}  // NOLINT
    PlatformResult(PlatformError error) : m_state(std::in_place_index<1>, std::move(error)) {}  // NOLINT

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T &value() const & { return std::get<0>(m_state); }
    T &&value() && { return std::get<0>(std::move(m_state)); }
    const PlatformError &error() const { return std::get<1>(m_state); }

private:
    std::variant<T, PlatformError> m_state;
};

template<>
class [[nodiscard]] PlatformResult<void>
{
public:
    PlatformResult() = default;
    PlatformResult(PlatformError error) : m_failed(true), m_error(std::move(error)) {}  // NOLINT

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const PlatformError &error() const { return m_error; }

private:
    bool m_failed = false;
    PlatformError m_error;
};
