#pragma once

#include "model/StoredRecordMacros.h"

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
};
