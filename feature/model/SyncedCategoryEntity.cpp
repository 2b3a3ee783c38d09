#include "model/SyncedCategoryEntity.h"

TILLWISE_DEFINE_STORED_RECORD(SyncedCategoryEntity, SYNCED_CATEGORY_ENTITY_FIELDS)

SyncedCategoryEntity::SyncedCategoryEntity(const QString &key, const QString &labelNl, const QString &labelFr,
                                           const QString &labelEn, const QString &iconName, const QString &colorHex,
                                           const QString &source, qint64 syncVersion, const QDateTime &lastSyncedAt)
    : SyncedCategoryEntity()
{
    setKey(key);
    setLabelNl(labelNl);
    setLabelFr(labelFr);
    setLabelEn(labelEn);
    setIconName(iconName);
    setColorHex(colorHex);
    setSource(source);
    setSyncVersion(syncVersion);
    setLastSyncedAt(lastSyncedAt);
}
