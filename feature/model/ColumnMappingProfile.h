#pragma once

#include "model/ColumnRole.h"
#include "persistence/StoredRecordMacros.h"

#include <QMap>
#include <QStringList>

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// Stored fields in declaration (and column) order, with their declared defaults.
#define COLUMN_MAPPING_PROFILE_FIELDS(X) \
    X(QString, profileKey, setProfileKey, QString())            \
    X(QString, bankSource, setBankSource, QString())            \
    X(QString, delimiter, setDelimiter, QString())              \
    X(qint64, headerRowIndex, setHeaderRowIndex, qint64(0))     \
    X(QString, mappingJSON, setMappingJSON, QString())          \
    X(qint64, usageCount, setUsageCount, qint64(0))             \
    X(QDateTime, createdAt, setCreatedAt, StoredDefault::now)   \
    X(QDateTime, lastUsedAt, setLastUsedAt, StoredDefault::now)

// A remembered CSV column mapping, found by the signature of its header row.
class ColumnMappingProfile final : public StoredRecord
{
    TILLWISE_STORED_RECORD(ColumnMappingProfile, COLUMN_MAPPING_PROFILE_FIELDS)
public:
    using Mapping = QMap<int, ColumnRole>;

    // A new profile counts as used once.
    ColumnMappingProfile(const QString &profileKey, const QString &bankSource, const QString &delimiter,
                         qint64 headerRowIndex, const QString &mappingJSON);

    // The decoded mapping; none when mappingJSON is not an object of texts.
    std::optional<Mapping> mapping() const;

    // Header signature independent of column order, case and surrounding blanks.
    static QString profileKey(const QStringList &headers);
    // Compact JSON object {"column": "role"}.
    static std::optional<QString> mappingJSON(const Mapping &mapping);
    static std::optional<Mapping> decodeMapping(const QString &json);
    // No stored `id` field: the identifier is the persistent one.
    PersistentIdentifier id() const { return persistentModelID(); }
};
