/*
 * Fills a snapshot from totals worked out by the caller; `entityId` is not a parameter and keeps
 * its default until set separately.
 */
#include "model/NetWorthSnapshotEntity.h"

TILLWISE_DEFINE_STORED_RECORD(NetWorthSnapshotEntity, NET_WORTH_SNAPSHOT_ENTITY_FIELDS)

NetWorthSnapshotEntity::NetWorthSnapshotEntity(const QDateTime &day, const Decimal &assets,
                                               const Decimal &liabilities, const Decimal &investable)
    : NetWorthSnapshotEntity()
{
    setDay(day);
    setAssets(assets);
    setLiabilities(liabilities);
    setInvestable(investable);
}
