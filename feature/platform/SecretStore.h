#pragma once

#include "core/ReadyFuture.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <optional>

// The outcome of one secret-store call. `detail` is a log text (the store's error code and
// its own description); it never holds the secret.
struct SecretResult
{
    enum class Status {
        ok,           // done; a read carries the bytes
        notFound,     // no item under that name (for a removal: nothing to remove, no failure)
        declined,     // the user refused access
        unavailable,  // no secret service on this desktop
        failed,       // anything else
    };

    Status status = Status::failed;
    std::optional<QByteArray> value;
    int code = 0;
    QString detail;

    static SecretResult done(std::optional<QByteArray> bytes = std::nullopt) { return {Status::ok, std::move(bytes), 0, {}}; }
    static SecretResult missing() { return {Status::notFound, std::nullopt, 0, {}}; }
    static SecretResult failure(Status status, int code, QString detail) { return {status, std::nullopt, code, std::move(detail)}; }
    // A read that found nothing and a removal of nothing count as success.
    bool succeeded() const { return status == Status::ok || status == Status::notFound; }
};

// Secrets of this user (session tokens, the app-lock verifier), one item per service and
// account, in the desktop's secret service. Never a plain file: without a secret service
// every call answers `unavailable`. Calls are made on the GUI thread and answer through
// their future there; nothing blocks.
class SecretStore
{
public:
    virtual ~SecretStore();
    virtual QFuture<SecretResult> read(const QString &service, const QString &account) = 0;
    // Replaces the item's bytes.
    virtual QFuture<SecretResult> write(const QString &service, const QString &account, const QByteArray &bytes) = 0;
    virtual QFuture<SecretResult> remove(const QString &service, const QString &account) = 0;

    // The process's store over the desktop's secret service.
    static SecretStore &system();
};
