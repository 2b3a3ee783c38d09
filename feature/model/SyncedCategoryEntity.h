#pragma once

#include "model/CustomCategory.h"
#include "persistence/StoredRecordMacros.h"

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
    SyncedCategoryEntity(const QString &key, const QString &labelNl, const QString &labelFr, const QString &labelEn,
                         const QString &iconName, const QString &colorHex, const QString &source, qint64 syncVersion,
                         const QDateTime &lastSyncedAt);

    // The category as offered in the category choice: a custom category whose UUID
    // comes from the key. A key that holds no UUID gets one derived from the key
    // itself, so transactions filed under it keep their category.
    CustomCategory toCustomCategory() const;
    // The UUID a backend key stands for.
    static QUuid categoryId(const QString &key);
    // No stored `id` field: the identifier is the persistent one.
    PersistentIdentifier id() const { return persistentModelID(); }
};
