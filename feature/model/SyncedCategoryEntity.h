#pragma once

#include "model/StoredRecordMacros.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// Stored fields in declaration (and column) order, with their declared defaults.
#define SYNCED_CATEGORY_ENTITY_FIELDS(X) \
    X(QString, key, setKey, QString())                              \
    X(QString, labelNl, setLabelNl, QString())                      \
    X(QString, labelFr, setLabelFr, QString())                      \
    X(QString, labelEn, setLabelEn, QString())                      \
    X(QString, iconName, setIconName, QString())                    \
    X(QString, colorHex, setColorHex, QString())                    \
    X(QString, source, setSource, QString())                        \
    X(qint64, syncVersion, setSyncVersion, qint64(0))               \
    X(QDateTime, lastSyncedAt, setLastSyncedAt, StoredDefault::now)

// A community category as last synced from the backend.
class SyncedCategoryEntity final : public StoredRecord
{
    TILLWISE_STORED_RECORD(SyncedCategoryEntity, SYNCED_CATEGORY_ENTITY_FIELDS)
public:
    // Every field at its default, then all nine given.
    SyncedCategoryEntity(const QString &key, const QString &labelNl, const QString &labelFr, const QString &labelEn,
                         const QString &iconName, const QString &colorHex, const QString &source, qint64 syncVersion,
                         const QDateTime &lastSyncedAt);
    // No stored `id` field: the identifier is the persistent one.
    PersistentIdentifier id() const { return persistentModelID(); }
};
