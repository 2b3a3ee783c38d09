#pragma once

#include "platform/SecretStore.h"

#include <QHash>
#include <QMutex>
#include <QPair>

// A secret store in memory, for tests and runs that must not touch the user's keyring.
// Any thread. A failure can be planned per operation, for the next call or for all.
class InMemorySecretStore final : public SecretStore
{
public:
    enum class Operation { read, write, remove };

    QFuture<SecretResult> read(const QString &service, const QString &account) override;
    QFuture<SecretResult> write(const QString &service, const QString &account, const QByteArray &bytes) override;
    QFuture<SecretResult> remove(const QString &service, const QString &account) override;

    // The next call of `operation` answers `result` instead of acting.
    void failNext(Operation operation, SecretResult result);
    // Every call of `operation` answers `result` until cleared (none).
    void failAlways(Operation operation, std::optional<SecretResult> result);

    std::optional<QByteArray> item(const QString &service, const QString &account) const;
    int itemCount() const;
    int calls() const;

private:
    std::optional<SecretResult> plannedFailure(Operation operation);

    mutable QMutex m_mutex;
    QHash<QPair<QString, QString>, QByteArray> m_items;
    QHash<int, SecretResult> m_next;
    QHash<int, SecretResult> m_always;
    int m_calls = 0;
};
