#pragma once

#include "platform/SecretStore.h"

// The desktop's secret service (Secret Service over D-Bus) through QtKeychain, with its
// plain-file fallback switched off. No session bus, or no keyring on it, is
// `unavailable`. GUI thread: the jobs need its event loop.
class KeychainSecretStore final : public SecretStore
{
public:
    QFuture<SecretResult> read(const QString &service, const QString &account) override;
    QFuture<SecretResult> write(const QString &service, const QString &account, const QByteArray &bytes) override;
    QFuture<SecretResult> remove(const QString &service, const QString &account) override;
};
