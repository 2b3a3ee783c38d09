#include "model/SyncedCategoryEntity.h"

#include "core/UuidText.h"

#include <QLocale>

TILLWISE_DEFINE_STORED_RECORD(SyncedCategoryEntity, SYNCED_CATEGORY_ENTITY_FIELDS)

SyncedCategoryEntity::SyncedCategoryEntity(const QString &key, const QString &labelNl, const QString &labelFr,
                                           const QString &labelEn, const QString &iconName,
                                           const QString &colorHex, const QString &source, qint64 syncVersion,
                                           const QDateTime &lastSyncedAt)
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

QUuid SyncedCategoryEntity::categoryId(const QString &key)
{
    QString rest = key;
    rest.remove(QStringLiteral("community:"));
    if (const std::optional<QUuid> id = parseUuid(rest))
        return *id;
    // Fixed namespace for keys that carry no UUID of their own.
    static const QUuid ns(QStringLiteral("{6F1C2A9E-3B7D-4E58-9A41-0C5D2E7F8B13}"));
    return QUuid::createUuidV5(ns, key);
}

CustomCategory SyncedCategoryEntity::toCustomCategory() const
{
    CustomCategory category;
    category.id = categoryId(key());
    const QString language = QLocale().name().section(u'_', 0, 0);
    if (language == u"nl")
        category.name = labelNl();
    else if (language == u"fr")
        category.name = labelFr();
    else
        category.name = labelEn();
    category.iconName = iconName();
    category.colorHex = colorHex();
    category.sortOrder = syncVersion() + 1000;
    category.entityId = std::nullopt;
    return category;
}
