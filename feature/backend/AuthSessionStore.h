#pragma once

#include "platform/SecretStore.h"

#include <QHash>
#include <QMutex>

// Where the backend client keeps the signed-in user's session record (tokens, expiry,
// user), by storage key. A retrieval of nothing answers `notFound`; removing a missing
// key succeeds. Calls are made on the GUI thread; each answers through its future.
class AuthSessionStore
{
public:
    virtual ~AuthSessionStore();
    virtual QFuture<SecretResult> store(const QString &key, const QByteArray &value) = 0;
    virtual QFuture<SecretResult> retrieve(const QString &key) = 0;
    virtual QFuture<SecretResult> remove(const QString &key) = 0;
};

// The session in the user's secret service: one item per key under `service`. The
// secret store must outlive this one.
class KeychainSessionStorage final : public AuthSessionStore
{
public:
    static constexpr const char *applicationService = "net.quenmoor.tillwise.session";

    KeychainSessionStorage(SecretStore &secrets, QString service = QString::fromLatin1(applicationService));
    QFuture<SecretResult> store(const QString &key, const QByteArray &value) override;
    QFuture<SecretResult> retrieve(const QString &key) override;
    QFuture<SecretResult> remove(const QString &key) override;

private:
    SecretStore &m_secrets;
    QString m_service;
};

// The session in memory only, gone with the process (the screenshot demonstration).
// Any thread.
class EphemeralSessionStorage final : public AuthSessionStore
{
public:
    QFuture<SecretResult> store(const QString &key, const QByteArray &value) override;
    QFuture<SecretResult> retrieve(const QString &key) override;
    QFuture<SecretResult> remove(const QString &key) override;

private:
    QMutex m_lock;
    QHash<QString, QByteArray> m_items;
};
