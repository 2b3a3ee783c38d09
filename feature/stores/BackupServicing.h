#pragma once

#include "stores/BackupError.h"
#include "stores/BackupImportSummary.h"

#include <QByteArray>
#include <QDateTime>

#include <utility>
#include <variant>

// A value or the BackupError that prevented it.
template<typename T>
class [[nodiscard]] BackupResult
{
public:
    BackupResult(T value) : m_state(std::in_place_index<0>, std::move(value)) {}  // NOLINT
    BackupResult(BackupError error) : m_state(std::in_place_index<1>, std::move(error)) {}  // NOLINT

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T &value() const { return std::get<0>(m_state); }
    const BackupError &error() const { return std::get<1>(m_state); }

private:
    std::variant<T, BackupError> m_state;
};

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
