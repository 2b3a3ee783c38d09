#pragma once

#include "persistence/StoreError.h"

#include <optional>

// Why a backup could not be written or restored, with the words the user reads for each
// of the two (a value; any thread).
class BackupError
{
public:
    enum class Kind {
        notABackup,          // the bytes do not decode as a backup
        unsupportedVersion,  // a newer program wrote it (version())
        store,               // a read or save of the store failed (storeError())
        unavailable,         // this build has no backup service
    };

    static BackupError notABackup() { return BackupError(Kind::notABackup); }
    static BackupError unsupportedVersion(qint64 version) { return BackupError(Kind::unsupportedVersion, version); }
    static BackupError store(StoreError error) { return BackupError(Kind::store, 0, std::move(error)); }
    static BackupError unavailable() { return BackupError(Kind::unavailable); }

    Kind kind() const { return m_kind; }
    qint64 version() const { return m_version; }
    const std::optional<StoreError> &storeError() const { return m_storeError; }

    // Why a restore failed: "backup_import_newer" for a newer version, the store's own
    // cause for a failed read or save (no room left, read-only, locked…), and
    // "backup_import_failed" (check that the file is a backup) for the rest.
    QString restoreFailureDescription() const;
    // Why no backup could be made: "mac_export_failed" with the store's cause.
    QString backupFailureDescription() const;

    bool operator==(const BackupError &other) const { return m_kind == other.m_kind && m_version == other.m_version; }

private:
    explicit BackupError(Kind kind, qint64 version = 0, std::optional<StoreError> error = std::nullopt)
        : m_kind(kind), m_version(version), m_storeError(std::move(error))
    {
    }

    Kind m_kind;
    qint64 m_version;
    std::optional<StoreError> m_storeError;
};
