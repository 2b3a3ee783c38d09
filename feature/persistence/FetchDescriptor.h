#pragma once

#include "persistence/Predicate.h"
#include "persistence/SortDescriptor.h"

#include <QList>

#include <optional>

// What to fetch: records of R matching `predicate` (all when none), ordered by `sortBy`
// (then by row, so equal keys come back in a stable order: the order they were saved in,
// reversed when the last sort descriptor is reverse), skipping `fetchOffset` and
// returning at most `fetchLimit`. With `includePendingChanges` (the default) the result
// reflects the context's unsaved inserts, changes and deletions.
template<typename R>
struct FetchDescriptor
{
    std::optional<Predicate<R>> predicate;
    QList<SortDescriptor<R>> sortBy;
    std::optional<qint64> fetchLimit;
    qint64 fetchOffset = 0;
    bool includePendingChanges = true;

    FetchDescriptor() = default;
    explicit FetchDescriptor(std::optional<Predicate<R>> p, QList<SortDescriptor<R>> sort = {})
        : predicate(std::move(p)), sortBy(std::move(sort))
    {
    }
};
