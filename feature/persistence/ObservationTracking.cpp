/*
 * Collects the record fields a function reads and turns them into one-shot observers. While apply
 * runs, registerRead fills the tracker that the thread-local pointer names; afterwards track gives
 * each record still alive one observer with its merged mask. These observers share one
 * subscription, and the first willChange among them cancels them all, then calls onChange.
 */
#include "persistence/ObservationTracking.h"

#include "persistence/StoredRecord.h"

#include <QHash>

#include <vector>

namespace {

struct Tracker
{
    struct Access
    {
        std::weak_ptr<const StoredRecord> record;
        quint64 mask = 0;
    };
    QHash<const StoredRecord *, int> indexOf;
    std::vector<Access> accesses;
};

// Null outside track. Being per thread, it misses reads that apply causes on other threads.
thread_local Tracker *currentTracker = nullptr;

struct Subscription
{
    std::function<void()> onChange;
    bool fired = false;
    std::vector<std::pair<std::weak_ptr<StoredRecord>, ObservationRegistrar::ObserverId>> observers;

    void cancel()
    {
        for (auto &[weak, id] : observers) {
            if (auto record = weak.lock())
                record->observationRegistrar().removeObserver(id);
        }
        observers.clear();
    }
};

}  // namespace

void ObservationTracking::track(const std::function<void()> &apply, std::function<void()> onChange)
{
    Tracker tracker;
    // Nested calls stack: an inner track collects its own reads, which the outer one does not see,
    // and the outer tracker is put back even when apply throws.
    Tracker *previous = currentTracker;
    currentTracker = &tracker;
    try {
        apply();
    } catch (...) {
        currentTracker = previous;
        throw;
    }
    currentTracker = previous;

    auto subscription = std::make_shared<Subscription>();
    subscription->onChange = std::move(onChange);
    for (const Tracker::Access &access : tracker.accesses) {
        auto record = std::const_pointer_cast<StoredRecord>(access.record.lock());
        if (!record)
            continue;
        const auto id = record->observationRegistrar().addObserver(
            access.mask, [subscription](StoredRecord &, int, ObservationPhase phase) {
                if (phase != ObservationPhase::willChange || subscription->fired)
                    return;
                // Set before cancel and onChange, so a write made inside onChange cannot trigger
                // it a second time.
                subscription->fired = true;
                // The stored callbacks own the subscription and cancel drops them, so this pointer
                // holds it until onChange returns.
                auto keepAlive = subscription;
                keepAlive->cancel();
                if (keepAlive->onChange)
                    keepAlive->onChange();
            });
        subscription->observers.emplace_back(record, id);
    }
}

void ObservationTracking::registerRead(const StoredRecord &record, int field)
{
    Tracker *tracker = currentTracker;
    if (!tracker)
        return;
    // Only records owned by a shared pointer can be observed (all inserted and fetched ones are).
    std::weak_ptr<const StoredRecord> weak = record.weak_from_this();
    if (weak.expired())
        return;
    const quint64 bit = field >= 0 && field < 64 ? (quint64(1) << field) : ~quint64(0);
    auto it = tracker->indexOf.find(&record);
    if (it == tracker->indexOf.end()) {
        tracker->indexOf.insert(&record, int(tracker->accesses.size()));
        tracker->accesses.push_back({weak, bit});
    } else {
        // Reads of fields 1 and 4 merge to 2 | 16 = 18, so one observer per record is enough.
        tracker->accesses[size_t(*it)].mask |= bit;
    }
}

bool ObservationTracking::isActive()
{
    return currentTracker != nullptr;
}
