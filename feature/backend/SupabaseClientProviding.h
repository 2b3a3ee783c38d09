#pragma once

#include "backend/BackendResult.h"

#include <QByteArray>
#include <QFuture>
#include <QJsonArray>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

// Who signed in: the backend's user id and the e-mail it knows, if any.
struct AuthResult
{
    QUuid userId;
    std::optional<QString> email;
};

// A call that answers nothing but success or failure.
using BackendDone = std::monostate;

// What the program asks of its hosted backend. Main thread only; every call answers
// through its future on the main thread and never blocks it. Failures carry a localised
// text; the four questions about the session never fail (a failure counts as no user).
class SupabaseClientProviding
{
public:
    virtual ~SupabaseClientProviding();

    // The signed-in user, reading (and where it expired, refreshing) the stored session.
    virtual QFuture<std::optional<QUuid>> currentUserId() = 0;
    // Whether currentUserId() has a value; read afresh on every call.
    virtual QFuture<bool> isAuthenticated() = 0;
    // Signs in with an OpenID Connect ID token and the raw nonce whose digest it carries;
    // the new session is kept in the session store.
    virtual QFuture<BackendResult<AuthResult>> signInWithIdToken(const QString &idToken, const QString &nonce) = 0;
    // Forgets the stored session, then ends every session of the user at the backend
    // (best effort: offline, the user is still signed out here). A stored session that
    // cannot be removed is never used again and still ended at the backend; the failure
    // then has `sessionKept` and says so.
    virtual QFuture<BackendResult<BackendDone>> signOut() = 0;
    // Whether a session could be had, refreshed where needed.
    virtual QFuture<bool> restoreSession() = 0;
    // Deletes the account at the backend, then signs out; a failed deletion leaves the
    // session as it was.
    virtual QFuture<BackendResult<BackendDone>> deleteAccount() = 0;
    // The rows of `from` as a JSON array. `query`: "order" ("column.desc" or
    // "column.asc"), "limit" (an integer text) and filters column → "op.value" (a
    // value without one of the ten operators compares for equality).
    virtual QFuture<BackendResult<QJsonArray>> select(const QString &from, const QMap<QString, QString> &query) = 0;
    // Inserts the rows (JSON objects) into `into`; the answer's body is not read.
    virtual QFuture<BackendResult<BackendDone>> insert(const QString &into, const QJsonArray &rows) = 0;
    // POSTs `body` to the edge function `name` and gives the answer's body as it came;
    // no body is sent as the JSON literal null.
    virtual QFuture<BackendResult<QByteArray>> invokeFunction(const QString &name,
                                                              const std::optional<QByteArray> &body,
                                                              const QByteArray &contentType = "application/json") = 0;
    // Downloads a stored object into a private temporary folder; answers the file's path.
    virtual QFuture<BackendResult<QString>> downloadFile(const QString &bucket, const QString &path) = 0;
};
