#pragma once

#include "persistence/Predicate.h"
#include "persistence/SortDescriptor.h"

#include <QList>

#include <optional>

// One field of R whatever its type, for lists of fields: R::Field::name converts to it.
template<typename R>
struct FieldReference
{
    int index;
    template<typename T>
    FieldReference(const FieldKey<R, T> &key) : index(key.index)  // NOLINT: implicit, a key names its field
    {
    }
};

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
    // For fetchValues() only: the fields the conversion reads (empty: every field). A row
    // without a live object is then read with only these columns, and the record handed
    // to the conversion holds blank values (as a default-initialised field) in the others;
    // a live object is handed over whole. fetch() always reads every field.
    QList<FieldReference<R>> propertiesToFetch;

    FetchDescriptor() = default;
    explicit FetchDescriptor(std::optional<Predicate<R>> p, QList<SortDescriptor<R>> sort = {})
        : predicate(std::move(p)), sortBy(std::move(sort))
    {
    }
};
