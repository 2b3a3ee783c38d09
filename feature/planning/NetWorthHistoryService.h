#pragma once

#include "persistence/StoreResult.h"

#include <QDateTime>
#include <QTimeZone>
#include <QUuid>

#include <optional>

class ModelContext;

// Keeps one net-worth snapshot per entity and calendar day. GUI thread (it uses the
// context it is given).
class NetWorthHistoryService
{
public:
    // Writes today's snapshot of every entity from its current net-worth items: the day
    // is [start of the day of `date`, start of the next day) in `calendar`. A record without
    // entity belongs to `defaultEntityId`. Of several snapshots of one entity that day the
    // earliest is kept and the others deleted; an entity whose items are all gone gets zero
    // for today (earlier days stay). Saves once, only when something changed.
    //
    // A failed fetch writes nothing and a failed save is rolled back; both are returned.
    static StoreResult<void> recordSnapshot(ModelContext &context, const std::optional<QUuid> &defaultEntityId,
                                            const QDateTime &date, const QTimeZone &calendar);

    NetWorthHistoryService() = delete;
};
