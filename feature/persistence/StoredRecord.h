#pragma once

#include "persistence/ObservationRegistrar.h"
#include "persistence/ObservationTracking.h"
#include "persistence/PersistentIdentifier.h"
#include "persistence/RecordState.h"

#include <memory>

class ModelContext;
class RecordSchema;

// Base of every stored record class. Holds the persistence bookkeeping (identifier,
// state, owning context) and the observation hooks; the field values live in the
// derived class's BackingData (see StoredRecordMacros.h). Equality and hashing go by the
// persistent identifier only. Records are used through std::shared_ptr.
class StoredRecord : public std::enable_shared_from_this<StoredRecord>
{
public:
    StoredRecord(const StoredRecord &) = delete;
    StoredRecord &operator=(const StoredRecord &) = delete;
    virtual ~StoredRecord();

    virtual const RecordSchema &recordSchema() const = 0;

    const PersistentIdentifier &persistentModelID() const { return m_identifier; }
    RecordState state() const { return m_state; }
    // The context the record was inserted into or fetched by; none for a new record.
    ModelContext *modelContext() const { return m_context; }
    // Deleted in its context (pending the next save) or by a save.
    bool isDeleted() const;
    // Inserted, changed or deleted since the last save of its context.
    bool hasChanges() const;

    // The registrar, created on first use.
    ObservationRegistrar &observationRegistrar();

    friend bool operator==(const StoredRecord &a, const StoredRecord &b)
    {
        return &a == &b || a.m_identifier == b.m_identifier;
    }

protected:
    StoredRecord();

    void registerRead(int field) const
    {
        if (Q_UNLIKELY(ObservationTracking::isActive()))
            ObservationTracking::registerRead(*this, field);
    }
    // Announces a write of `field` around `write` (also when the value is equal).
    template<typename Write>
    void mutate(int field, Write &&write)
    {
        willChange(field);
        write();
        didChange(field);
    }
    void willChange(int field);
    void didChange(int field);

private:
    friend class ModelContext;
    friend class StoredRecordAccess;

    PersistentIdentifier m_identifier;
    ModelContext *m_context = nullptr;
    RecordState m_state = RecordState::new_;
    bool m_pendingDelete = false;
    bool m_changed = false;  // snapshot of stored values held by the context
    quint64 m_generation = 0;  // context generation the values were loaded under
    std::unique_ptr<ObservationRegistrar> m_registrar;
};

size_t qHash(const StoredRecord &record, size_t seed = 0) noexcept;
