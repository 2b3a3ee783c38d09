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

// The accounts (anything with entityId()) that a row entered or imported for the scope
// may go to, in their order: with no entity chosen, all of them; otherwise the entity's
// own, then those that belong to no entity yet (a ledger kept before it had entities
// still offers its accounts). The unassigned selection, which no account names, gets the
// latter only.
template<typename A>
QList<A> accountsForScope(const QList<A> &accounts, const std::optional<QUuid> &scopeEntity)
{
    if (!scopeEntity)
        return accounts;
    QList<A> kept;
    QList<A> unassigned;
    for (const A &account : accounts) {
        if (account.entityId() == scopeEntity)
            kept.append(account);
        else if (!account.entityId())
            unassigned.append(account);
    }
    return kept + unassigned;
}
