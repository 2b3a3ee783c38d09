/*
 * Carries a custom category between its stored record and the plain CustomCategory value, with the
 * constructor and update() writing through the record's setters.
 */
#include "model/CustomCategoryEntity.h"

#include "core/Clock.h"

TILLWISE_DEFINE_STORED_RECORD(CustomCategoryEntity, CUSTOM_CATEGORY_ENTITY_FIELDS)

CustomCategoryEntity::CustomCategoryEntity(const QUuid &newId, const QString &newName, const QString &newIconName,
                                           const QString &newColorHex, qint64 newSortOrder)
    : CustomCategoryEntity()
{
    setId(newId);
    setName(newName);
    setIconName(newIconName);
    setColorHex(newColorHex);
    setSortOrder(newSortOrder);
    setCreatedAt(Clock::now());
    setModifiedAt(Clock::now());
}

CustomCategory CustomCategoryEntity::toCustomCategory() const
{
    // The initialiser is positional and must follow CustomCategory's field order; three
    // neighbouring fields are all QString, so swapping them would still compile.
    return CustomCategory{id(), name(), iconName(), colorHex(), sortOrder(), entityId()};
}

void CustomCategoryEntity::update(const CustomCategory &category)
{
    setName(category.name);
    setIconName(category.iconName);
    setColorHex(category.colorHex);
    setSortOrder(category.sortOrder);
    setModifiedAt(Clock::now());
}
