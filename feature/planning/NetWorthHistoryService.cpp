/*
 * Brings one day's net-worth snapshots in line with the current items. Items and that day's
 * snapshots are grouped by entity, each group's totals are worked out, and its snapshot is
 * inserted, updated or left alone. Both fetches and the bounds of the day come before the first
 * change to the context, so an early return on the way leaves it untouched.
 */
#include "planning/NetWorthHistoryService.h"

#include "persistence/ModelContext.h"
#include "core/CalendarDates.h"
#include "model/NetWorthItemEntity.h"
#include "model/NetWorthSnapshotEntity.h"
#include "model/NetWorthTotals.h"

#include <QHash>
#include <QList>

#include <memory>
#include <vector>

namespace {

using Items = QList<std::shared_ptr<NetWorthItemEntity>>;
using Snapshots = QList<std::shared_ptr<NetWorthSnapshotEntity>>;

// Groups keyed by effective entity; an empty key (no default entity) is a key of its own.
// Kept in first-seen order so the writes come in a fixed order.
struct EntityGroup
{
    std::optional<QUuid> entity;
    Items items;
    Snapshots snapshots;
};

// Finds the entity's group through `index`, which maps a key to a position in `groups`, or appends
// a new one. The reference holds only until the next call, as push_back may move the elements; the
// callers use it at once.
EntityGroup &groupFor(std::vector<EntityGroup> &groups, QHash<QUuid, size_t> &index, const std::optional<QUuid> &entity)
{
    const QUuid key = entity.value_or(QUuid());
    const auto found = index.constFind(key);
    if (found != index.constEnd())
        return groups[*found];
    // The size before push_back is the position the new group will take, so the index entry has to
    // be made first.
    index.insert(key, groups.size());
    groups.push_back(EntityGroup{entity, {}, {}});
    return groups.back();
}

}  // namespace

StoreResult<void> NetWorthHistoryService::recordSnapshot(ModelContext &context,
                                                         const std::optional<QUuid> &defaultEntityId,
                                                         const QDateTime &date, const QTimeZone &calendar)
{
    auto items = context.fetch<NetWorthItemEntity>();
    if (!items)
        return items.error();

    const QDate day = CalendarDates::localDate(date, calendar);
    const QDate nextDay = day.addDays(1);
    // A date the calendar cannot place ends the call with the same result as a day on which
    // nothing changed.
    if (!day.isValid() || !nextDay.isValid())
        return {};
    const QDateTime start = CalendarDates::startOfDay(day, calendar);
    // Taken from the calendar rather than as start plus 24 hours, since a day with a clock change
    // is shorter or longer than that.
    const QDateTime end = CalendarDates::startOfDay(nextDay, calendar);
    if (!start.isValid() || !end.isValid())
        return {};

    // Without the day's snapshots a new one would land beside rows we cannot see.
    using Field = NetWorthSnapshotEntity::Field;
    // The ascending order makes the first snapshot of each group the earliest one, which the loop
    // below relies on when it keeps that one.
    auto snapshots = context.fetch(FetchDescriptor<NetWorthSnapshotEntity>(
        Field::day >= start && Field::day < end, {{Field::day, SortOrder::forward}}));
    if (!snapshots)
        return snapshots.error();

    const auto effective = [&](const std::optional<QUuid> &entity) { return entity ? entity : defaultEntityId; };
    std::vector<EntityGroup> groups;
    QHash<QUuid, size_t> index;
    for (const auto &item : items.value())
        groupFor(groups, index, effective(item->entityId())).items.append(item);
    // Entities whose items are all gone are grouped too, so that today goes to zero.
    for (const auto &snapshot : snapshots.value())
        groupFor(groups, index, effective(snapshot->entityId())).snapshots.append(snapshot);

    bool changed = false;
    for (const EntityGroup &group : groups) {
        const NetWorthTotals totals(group.items);
        const Decimal investable = NetWorthTotals::investableAssets(group.items);

        if (group.snapshots.isEmpty()) {
            auto snapshot = std::make_shared<NetWorthSnapshotEntity>(start, totals.assets, totals.liabilities, investable);
            snapshot->setEntityId(group.entity);
            context.insert(snapshot);
            changed = true;
            continue;
        }

        const std::shared_ptr<NetWorthSnapshotEntity> &kept = group.snapshots.first();
        for (qsizetype i = 1; i < group.snapshots.size(); ++i)
            context.delete_(group.snapshots[i]);
        // The size test is needed even when the kept row matches: duplicates were just deleted,
        // and without `changed` that would not be saved. A row stored without an entity differs
        // from a group that has the default one, so it gets the entity written.
        const bool upToDate = group.snapshots.size() == 1 && kept->day() == start && kept->entityId() == group.entity
            && kept->assets() == totals.assets && kept->liabilities() == totals.liabilities
            && kept->investable() == investable;
        if (upToDate)
            continue;
        kept->setDay(start);
        kept->setEntityId(group.entity);
        kept->setAssets(totals.assets);
        kept->setLiabilities(totals.liabilities);
        kept->setInvestable(investable);
        changed = true;
    }

    if (!changed)
        return {};
    // A failed save leaves the context rolled back, so nothing stays pending.
    return context.save();
}
