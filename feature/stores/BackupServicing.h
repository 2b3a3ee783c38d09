#pragma once

#include "core/Result.h"
#include "stores/BackupError.h"
#include "stores/BackupImportSummary.h"

#include <QByteArray>
#include <QDateTime>

// A value or the BackupError that prevented it.
template<typename T>
using BackupResult = Result<T, BackupError>;

// Writes the whole ledger as one backup document and restores one (adding only what
// the ledger lacks). Works on the context it was made over; GUI thread.
class BackupServicing
{
public:
    virtual ~BackupServicing() = default;
    virtual BackupResult<QByteArray> exportData(const QDateTime &exportedAt) = 0;
    virtual BackupResult<BackupImportSummary> importData(const QByteArray &data) = 0;
};

// Until the backup service exists: every request fails as unavailable.
class NoBackupService final : public BackupServicing
{
public:
    BackupResult<QByteArray> exportData(const QDateTime &) override { return BackupError::unavailable(); }
    BackupResult<BackupImportSummary> importData(const QByteArray &) override { return BackupError::unavailable(); }
};
