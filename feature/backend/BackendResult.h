#pragma once

#include <QString>

#include <optional>

// A failure of a backend call: the transport's or the server's own text, and the HTTP
// status when the server answered (0 otherwise).
struct BackendError
{
    QString description;
    int httpStatus = 0;
    // A sign-out that could not remove the session kept on this computer.
    bool sessionKept = false;
};

// The outcome of a backend call: a value or a BackendError. Default-constructible so
// that it can travel in a QFuture; a default one is a failure without text.
template<typename T>
struct BackendResult
{
    std::optional<T> value;
    BackendError error;

    static BackendResult success(T v) { return {std::move(v), {}}; }
    static BackendResult failure(BackendError e) { return {std::nullopt, std::move(e)}; }
    bool ok() const { return value.has_value(); }
};
