#pragma once

#include "backend/BackendResult.h"

#include <QByteArray>
#include <QFuture>
#include <QJsonArray>
#include <QMap>
#include <QString>

#include <optional>

// What the program asks of its hosted backend. Main thread only; every call answers
// through its future on the main thread and never blocks it.
class SupabaseClientProviding
{
public:
    virtual ~SupabaseClientProviding();

    // Whether a user is signed in; any failure counts as not signed in.
    virtual QFuture<bool> isAuthenticated() = 0;
    // The rows of `from` as a JSON array. `query`: "order" ("column.desc" or
    // "column.asc"), "limit" (an integer text) and filters column → "op.value" (a
    // value without one of the ten operators compares for equality).
    virtual QFuture<BackendResult<QJsonArray>> select(const QString &from, const QMap<QString, QString> &query) = 0;
    // POSTs `body` to the edge function `name` and gives the answer's body as it came;
    // no body is sent as the JSON literal null.
    virtual QFuture<BackendResult<QByteArray>> invokeFunction(const QString &name,
                                                              const std::optional<QByteArray> &body,
                                                              const QByteArray &contentType = "application/json") = 0;
};
