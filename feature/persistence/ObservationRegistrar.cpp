/*
 * Delivers a record's field changes to the observers whose mask has the field's bit, in the order
 * they were added. Removal and delivery share a depth counter: while it is above zero a removed
 * entry is only emptied, so indexes stay valid, and the outermost announce erases it after its
 * loop.
 */
#include "persistence/ObservationRegistrar.h"

#include <algorithm>

ObservationRegistrar::ObserverId ObservationRegistrar::addObserver(quint64 fieldMask, Callback callback)
{
    const ObserverId id = m_nextId++;
    m_entries.push_back({id, fieldMask, std::move(callback)});
    return id;
}

void ObservationRegistrar::removeObserver(ObserverId id)
{
    for (Entry &entry : m_entries) {
        if (entry.id == id) {
            // Removal while announcing (an observer removing itself) only marks the entry.
            entry.callback = nullptr;
            entry.mask = 0;
            m_needsCompaction = true;
        }
    }
    if (m_announcing == 0 && m_needsCompaction) {
        m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                       [](const Entry &e) { return !e.callback; }),
                        m_entries.end());
        m_needsCompaction = false;
    }
}

bool ObservationRegistrar::isEmpty() const
{
    return std::none_of(m_entries.begin(), m_entries.end(), [](const Entry &e) { return bool(e.callback); });
}

void ObservationRegistrar::announce(StoredRecord &record, int field, ObservationPhase phase)
{
    // Field 3 gives 1 << 3 = 8, which a mask of 12 meets and a mask of 4 does not. A field outside
    // 0 to 63 becomes all bits and matches every non-zero mask.
    const quint64 bit = field >= 0 && field < 64 ? (quint64(1) << field) : allFields;
    ++m_announcing;
    // Index loop: an observer may add observers while we run.
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if ((m_entries[i].mask & bit) && m_entries[i].callback) {
            // Called through a copy, since the observer may clear its own entry or add others that
            // make the vector reallocate.
            Callback callback = m_entries[i].callback;
            callback(record, field, phase);
        }
    }
    --m_announcing;
    if (m_announcing == 0 && m_needsCompaction) {
        m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                       [](const Entry &e) { return !e.callback; }),
                        m_entries.end());
        m_needsCompaction = false;
    }
}
