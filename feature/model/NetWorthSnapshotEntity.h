#pragma once

#include "core/Decimal.h"
#include "persistence/StoredRecordMacros.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// Stored fields in declaration (and column) order, with their declared defaults.
#define NET_WORTH_SNAPSHOT_ENTITY_FIELDS(X) \
    X(QDateTime, day, setDay, StoredDefault::now)                \
    X(Decimal, assets, setAssets, Decimal(0))                    \
    X(Decimal, liabilities, setLiabilities, Decimal(0))          \
    X(Decimal, investable, setInvestable, Decimal(0))            \
    X(std::optional<QUuid>, entityId, setEntityId, std::nullopt)

// The net-worth totals of one entity on one day.
class NetWorthSnapshotEntity final : public StoredRecord
{
    TILLWISE_STORED_RECORD(NetWorthSnapshotEntity, NET_WORTH_SNAPSHOT_ENTITY_FIELDS)
public:
    NetWorthSnapshotEntity(const QDateTime &day, const Decimal &assets, const Decimal &liabilities,
                           const Decimal &investable);

    Decimal netWorth() const { return assets() - liabilities(); }
    // No stored `id` field: the identifier is the persistent one.
    PersistentIdentifier id() const { return persistentModelID(); }
};
