/*
 * Fills a new net-worth item and turns its category, kept as text, back into the enum on each
 * reading.
 */
#include "model/NetWorthItemEntity.h"

#include "core/Clock.h"
#include "persistence/StoredEnum.h"

TILLWISE_DEFINE_STORED_RECORD(NetWorthItemEntity, NET_WORTH_ITEM_ENTITY_FIELDS)

NetWorthItemEntity::NetWorthItemEntity(const QString &name, NetWorthCategory category, const Decimal &amount,
                                       const std::optional<QString> &notes)
    : NetWorthItemEntity()
{
    setName(name);
    setCategoryRawValue(rawValue(category));
    setAmount(amount);
    setNotes(notes);
    // Read once, so that both times are equal in a new item.
    const QDateTime now = Clock::now();
    setCreatedAt(now);
    setUpdatedAt(now);
}

std::optional<NetWorthCategory> NetWorthItemEntity::category() const
{
    return storedEnum<NetWorthCategory>(categoryRawValue());
}

bool NetWorthItemEntity::isLiability() const
{
    const std::optional<NetWorthCategory> c = category();
    // An item whose text names no category gives false, and NetWorthTotals then adds it to the
    // assets.
    return c && itemType(*c) == NetWorthItemType::liability;
}
