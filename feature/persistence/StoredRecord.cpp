/*
 * Tracks whether a record has unsaved changes and tells observers about writes. A write runs
 * willChange, the assignment, then didChange, so the context can still copy the old values in the
 * first step.
 */
#include "persistence/StoredRecord.h"

#include "persistence/ModelContext.h"

StoredRecord::StoredRecord() : m_identifier(PersistentIdentifier::temporary(QString())) {}

StoredRecord::~StoredRecord() = default;

bool StoredRecord::isDeleted() const
{
    return m_pendingDelete || m_state == RecordState::deleted;
}

bool StoredRecord::hasChanges() const
{
    // willChange asks for a snapshot only in the saved state, so an inserted record needs its own
    // test.
    return m_state == RecordState::inserted || m_pendingDelete || m_changed;
}

ObservationRegistrar &StoredRecord::observationRegistrar()
{
    if (!m_registrar)
        m_registrar = std::make_unique<ObservationRegistrar>();
    return *m_registrar;
}

void StoredRecord::willChange(int field)
{
    // Without a registrar there is no observer to tell, so a write does not create one.
    if (m_registrar)
        m_registrar->announce(*this, field, ObservationPhase::willChange);
    // The context keeps the stored values before the first change, for rollback.
    if (m_context && !m_changed && m_state == RecordState::saved)
        m_context->recordWillChange(*this);
}

void StoredRecord::didChange(int field)
{
    if (m_registrar)
        m_registrar->announce(*this, field, ObservationPhase::didChange);
}

size_t qHash(const StoredRecord &record, size_t seed) noexcept
{
    return qHash(record.persistentModelID(), seed);
}
