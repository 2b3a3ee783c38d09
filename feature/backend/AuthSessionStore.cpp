/*
 * Gives session records one asynchronous interface, with one variant that forwards to the user's
 * secret service under a fixed service name and one that works on a hash in memory under a mutex.
 */
#include "backend/AuthSessionStore.h"

#include <QMutexLocker>

AuthSessionStore::~AuthSessionStore() = default;

KeychainSessionStorage::KeychainSessionStorage(SecretStore &secrets, QString service)
    : m_secrets(secrets), m_service(std::move(service))
{
}

QFuture<SecretResult> KeychainSessionStorage::store(const QString &key, const QByteArray &value)
{
    return m_secrets.write(m_service, key, value);
}

QFuture<SecretResult> KeychainSessionStorage::retrieve(const QString &key)
{
    return m_secrets.read(m_service, key);
}

QFuture<SecretResult> KeychainSessionStorage::remove(const QString &key)
{
    return m_secrets.remove(m_service, key);
}

QFuture<SecretResult> EphemeralSessionStorage::store(const QString &key, const QByteArray &value)
{
    QMutexLocker lock(&m_lock);
    // A second store under the same key replaces the earlier value.
    m_items.insert(key, value);
    return readyFuture(SecretResult::done());
}

QFuture<SecretResult> EphemeralSessionStorage::retrieve(const QString &key)
{
    QMutexLocker lock(&m_lock);
    const auto it = m_items.constFind(key);
    // The result is built while the lock is held, because another thread's insert or removal could
    // invalidate the iterator.
    return readyFuture(it == m_items.cend() ? SecretResult::missing() : SecretResult::done(*it));
}

QFuture<SecretResult> EphemeralSessionStorage::remove(const QString &key)
{
    QMutexLocker lock(&m_lock);
    return readyFuture(m_items.remove(key) ? SecretResult::done() : SecretResult::missing());
}
