/*
 * Keeps one record class's field list, finds fields by name and runs their defaults on a record.
 * The constructor notes whether any default needs the current time, and applyDefaults relies on
 * that flag.
 */
#include "persistence/RecordSchema.h"

RecordSchema::RecordSchema(QString entityName, std::vector<FieldDescriptor> fields,
                           std::shared_ptr<StoredRecord> (*makeBlank)())
    : m_entityName(std::move(entityName)), m_fields(std::move(fields)), m_makeBlank(makeBlank)
{
    Q_ASSERT(m_fields.size() <= 64);  // observation masks hold one bit per field
    for (const FieldDescriptor &field : m_fields)
        m_defaultsReadClock = m_defaultsReadClock || field.defaultKind == StoredDefault::Kind::now;
}

int RecordSchema::indexOf(QStringView name) const
{
    for (const FieldDescriptor &field : m_fields) {
        // Case-sensitive. The result is the descriptor's own index, which must equal its place in
        // the list for field() to return the same descriptor.
        if (field.name == name)
            return field.index;
    }
    return -1;
}

void RecordSchema::applyDefaults(StoredRecord &record) const
{
    // Stays a null time when no field asks for the clock.
    const QDateTime now = m_defaultsReadClock ? Clock::nowUtc() : QDateTime();
    for (const FieldDescriptor &field : m_fields)
        field.applyDefault(record, now);
}
