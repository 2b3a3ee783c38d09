/*
 * Keeps secrets in memory under the pair of service and account, and can be told to answer with
 * chosen results instead. read(), write() and remove() each take the mutex, ask plannedFailure()
 * first and touch the items only when it has nothing planned. A planned write therefore stores
 * nothing, and a planned remove leaves the item in place.
 */
#include "platform/InMemorySecretStore.h"

#include <QMutexLocker>

// Runs with m_mutex held by the caller, as it changes m_calls and m_next. Calls that get a planned
// result are counted too. A standing result wins and leaves a one-time result waiting: once
// failAlways() lifts it, the next call of that operation takes the waiting one.
std::optional<SecretResult> InMemorySecretStore::plannedFailure(Operation operation)
{
    ++m_calls;
    if (m_always.contains(int(operation)))
        return m_always.value(int(operation));
    if (m_next.contains(int(operation)))
        return m_next.take(int(operation));
    return std::nullopt;
}

QFuture<SecretResult> InMemorySecretStore::read(const QString &service, const QString &account)
{
    QMutexLocker lock(&m_mutex);
    if (auto failure = plannedFailure(Operation::read))
        return readyFuture(*failure);
    const auto it = m_items.constFind({service, account});
    return readyFuture(it == m_items.cend() ? SecretResult::missing() : SecretResult::done(*it));
}

QFuture<SecretResult> InMemorySecretStore::write(const QString &service, const QString &account, const QByteArray &bytes)
{
    QMutexLocker lock(&m_mutex);
    if (auto failure = plannedFailure(Operation::write))
        return readyFuture(*failure);
    m_items.insert({service, account}, bytes);
    return readyFuture(SecretResult::done());
}

QFuture<SecretResult> InMemorySecretStore::remove(const QString &service, const QString &account)
{
    QMutexLocker lock(&m_mutex);
    if (auto failure = plannedFailure(Operation::remove))
        return readyFuture(*failure);
    return readyFuture(m_items.remove({service, account}) ? SecretResult::done() : SecretResult::missing());
}

void InMemorySecretStore::failNext(Operation operation, SecretResult result)
{
    QMutexLocker lock(&m_mutex);
    m_next.insert(int(operation), std::move(result));
}

void InMemorySecretStore::failAlways(Operation operation, std::optional<SecretResult> result)
{
    QMutexLocker lock(&m_mutex);
    if (result)
        m_always.insert(int(operation), std::move(*result));
    else
        m_always.remove(int(operation));
}

// Bypasses plannedFailure(), so looking at an item neither uses up a planned result nor raises
// calls().
std::optional<QByteArray> InMemorySecretStore::item(const QString &service, const QString &account) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_items.constFind({service, account});
    return it == m_items.cend() ? std::nullopt : std::optional<QByteArray>(*it);
}

int InMemorySecretStore::itemCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_items.size());
}

int InMemorySecretStore::calls() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls;
}
