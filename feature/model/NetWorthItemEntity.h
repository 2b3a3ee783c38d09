#pragma once

#include "core/Decimal.h"
#include "model/NetWorthCategory.h"
#include "persistence/StoredRecordMacros.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// Stored fields in declaration (and column) order, with their declared defaults.
#define NET_WORTH_ITEM_ENTITY_FIELDS(X) \
    X(QString, name, setName, QString())                         \
    X(QString, categoryRawValue, setCategoryRawValue, QString()) \
    X(Decimal, amount, setAmount, Decimal(0))                    \
    X(std::optional<QString>, notes, setNotes, std::nullopt)     \
    X(std::optional<QUuid>, entityId, setEntityId, std::nullopt) \
    X(QDateTime, createdAt, setCreatedAt, StoredDefault::now)    \
    X(QDateTime, updatedAt, setUpdatedAt, StoredDefault::now)

// An asset or liability the user keeps track of.
class NetWorthItemEntity final : public StoredRecord
{
    TILLWISE_STORED_RECORD(NetWorthItemEntity, NET_WORTH_ITEM_ENTITY_FIELDS)
public:
    NetWorthItemEntity(const QString &name, NetWorthCategory category, const Decimal &amount,
                       const std::optional<QString> &notes);

    // None when the stored text names no category; no substitute is chosen.
    std::optional<NetWorthCategory> category() const;
    bool isLiability() const;
    // No stored `id` field: the identifier is the persistent one.
    PersistentIdentifier id() const { return persistentModelID(); }
};
