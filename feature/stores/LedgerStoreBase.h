#pragma once

#include "core/ThreadCheck.h"
#include "persistence/StoreError.h"

#include <QObject>

#include <optional>

// What the ledger's companion stores share: they live on the GUI thread and keep the
// latest failure of a write.
class LedgerStoreBase : public QObject
{
    Q_OBJECT

public:
    // The latest failure of a write; replaced by each new failure.
    const std::optional<StoreError> &lastError() const { return m_lastError; }

Q_SIGNALS:
    void lastErrorChanged();
    // After any change the store announces.
    void changed();

protected:
    LedgerStoreBase(const char *name, QObject *parent) : QObject(parent), m_name(name) {}

    void assertThread() const { assertOwnThread(this, m_name); }
    void fail(const StoreError &error)
    {
        m_lastError = error;
        Q_EMIT lastErrorChanged();
        Q_EMIT changed();
    }

private:
    const char *m_name;
    std::optional<StoreError> m_lastError;
};
