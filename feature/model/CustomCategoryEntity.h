#pragma once

#include "model/CustomCategory.h"
#include "persistence/StoredRecordMacros.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// Stored fields in declaration (and column) order, with their declared defaults.
#define CUSTOM_CATEGORY_ENTITY_FIELDS(X) \
    X(QUuid, id, setId, StoredDefault::newUuid)                  \
    X(QString, name, setName, QString())                         \
    X(QString, iconName, setIconName, QString())                 \
    X(QString, colorHex, setColorHex, QString())                 \
    X(qint64, sortOrder, setSortOrder, qint64(0))                \
    X(std::optional<QUuid>, entityId, setEntityId, std::nullopt) \
    X(QDateTime, createdAt, setCreatedAt, StoredDefault::now)    \
    X(QDateTime, modifiedAt, setModifiedAt, StoredDefault::now)

// A category the user made, as stored.
class CustomCategoryEntity final : public StoredRecord
{
    TILLWISE_STORED_RECORD(CustomCategoryEntity, CUSTOM_CATEGORY_ENTITY_FIELDS)
public:
    // Declared defaults, then the five fields, then createdAt and modifiedAt each from its
    // own reading of the clock. The entity is not taken: a caller creating a category for
    // an entity sets entityId before inserting the record.
    CustomCategoryEntity(const QUuid &newId, const QString &newName, const QString &newIconName,
                         const QString &newColorHex, qint64 newSortOrder);

    // The six value fields; the timestamps are not part of the value.
    CustomCategory toCustomCategory() const;
    // Copies name, symbol, colour and order and stamps modifiedAt; id, entityId and
    // createdAt stay as they are whatever the value carries.
    void update(const CustomCategory &category);
};
