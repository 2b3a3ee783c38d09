#pragma once

#include <QString>

// The ledger's cloud-sync state as shown to the user: a localised text (read afresh in
// the current language) and a symbol. Two errors are equal when their texts are. Any thread.
class SyncStatus
{
public:
    enum class Kind { error, disabled, syncing, synced, noAccount };

    SyncStatus() : SyncStatus(Kind::disabled) {}

    static SyncStatus error(QString message) { return SyncStatus(Kind::error, std::move(message)); }
    static SyncStatus disabled() { return SyncStatus(Kind::disabled); }
    static SyncStatus syncing() { return SyncStatus(Kind::syncing); }
    static SyncStatus synced() { return SyncStatus(Kind::synced); }
    static SyncStatus noAccount() { return SyncStatus(Kind::noAccount); }

    Kind kind() const { return m_kind; }
    QString displayName() const;
    QString iconName() const;
    bool operator==(const SyncStatus &other) const
    {
        return m_kind == other.m_kind && (m_kind != Kind::error || m_message == other.m_message);
    }

private:
    explicit SyncStatus(Kind kind, QString message = {}) : m_kind(kind), m_message(std::move(message)) {}
    Kind m_kind;
    QString m_message;
};
