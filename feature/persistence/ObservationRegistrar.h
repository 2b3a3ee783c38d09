#pragma once

#include <QtGlobal>

#include <functional>
#include <vector>

class StoredRecord;

enum class ObservationPhase { willChange, didChange };

// Per-record list of observers, each interested in a set of fields (bit i = field i).
// A record creates its registrar only when somebody observes it, so unobserved records
// pay one null pointer.
class ObservationRegistrar
{
public:
    using Callback = std::function<void(StoredRecord &record, int field, ObservationPhase phase)>;
    using ObserverId = quint64;
    static constexpr quint64 allFields = ~quint64(0);

    ObserverId addObserver(quint64 fieldMask, Callback callback);
    void removeObserver(ObserverId id);
    bool isEmpty() const;

    void announce(StoredRecord &record, int field, ObservationPhase phase);

private:
    struct Entry
    {
        ObserverId id;
        quint64 mask;
        Callback callback;
    };
    std::vector<Entry> m_entries;
    ObserverId m_nextId = 1;
    int m_announcing = 0;
    bool m_needsCompaction = false;
};
