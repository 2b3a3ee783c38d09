#pragma once

#include <functional>
#include <memory>

class StoredRecord;

// Dependency tracking over record fields: run `apply`, remember every field it read,
// and call `onChange` once, before the first later write to any of those fields.
// Mirrors what a view does: compute, then recompute when an input changes.
class ObservationTracking
{
public:
    static void track(const std::function<void()> &apply, std::function<void()> onChange);

    // Called by field getters; cheap when no tracking is active.
    static void registerRead(const StoredRecord &record, int field);
    static bool isActive();
};
