#pragma once

#include "core/Clock.h"

#include <QDateTime>
#include <QUuid>

#include <optional>
#include <type_traits>

// Declared defaults of stored fields. A constant is given as itself; the current instant
// (in UTC, as the store gives dates back) and a new random UUID are tags, evaluated when a
// new record is made: every "now" field of one record gets the same instant.
struct StoredDefault
{
    struct Now {};
    struct NewUuid {};
    static constexpr Now now{};
    static constexpr NewUuid newUuid{};

    enum class Kind { constant, now, newUuid };

    template<typename D>
    static constexpr Kind kindOf()
    {
        if constexpr (std::is_same_v<std::decay_t<D>, Now>)
            return Kind::now;
        else if constexpr (std::is_same_v<std::decay_t<D>, NewUuid>)
            return Kind::newUuid;
        else
            return Kind::constant;
    }

    // `now` is the instant of the record's making (read once for all its fields).
    template<typename T, typename D>
    static T evaluate(const D &declared, const QDateTime &now)
    {
        if constexpr (std::is_same_v<std::decay_t<D>, Now>)
            return T(now);
        else if constexpr (std::is_same_v<std::decay_t<D>, NewUuid>)
            return T(QUuid::createUuid());
        else
            return T(declared);
    }
};
