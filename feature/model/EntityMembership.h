#pragma once

#include <QList>
#include <QUuid>

#include <memory>
#include <optional>

// Whether a record with an optional entity counts for a scope: with no entity chosen
// every record does; a record with an entity counts for that entity only; one without
// counts for the default entity and for no other (none when no default is recorded).
// Any thread.
inline bool countsForEntity(const std::optional<QUuid> &recordEntity, const std::optional<QUuid> &scopeEntity,
                            const std::optional<QUuid> &defaultEntity)
{
    if (!scopeEntity)
        return true;
    if (recordEntity)
        return *recordEntity == *scopeEntity;
    return defaultEntity && *defaultEntity == *scopeEntity;
}

// The records (anything with entityId()) that count for the scope, in their order.
template<typename R>
QList<std::shared_ptr<R>> recordsForEntity(const QList<std::shared_ptr<R>> &records,
                                           const std::optional<QUuid> &scopeEntity,
                                           const std::optional<QUuid> &defaultEntity)
{
    if (!scopeEntity)
        return records;
    QList<std::shared_ptr<R>> kept;
    for (const std::shared_ptr<R> &record : records) {
        if (countsForEntity(record->entityId(), scopeEntity, defaultEntity))
            kept.append(record);
    }
    return kept;
}
