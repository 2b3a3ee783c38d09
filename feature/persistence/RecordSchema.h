#pragma once

#include "persistence/FieldDescriptor.h"

#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

class StoredRecord;

// Class-level schema metadata of one stored record class: its entity (table) name and
// its stored fields in declaration order.
class RecordSchema
{
public:
    RecordSchema(QString entityName, std::vector<FieldDescriptor> fields,
                 std::shared_ptr<StoredRecord> (*makeBlank)());

    const QString &entityName() const { return m_entityName; }
    const std::vector<FieldDescriptor> &fields() const { return m_fields; }
    int fieldCount() const { return int(m_fields.size()); }
    const FieldDescriptor &field(int index) const { return m_fields[size_t(index)]; }
    // Index of the field with that name, or -1.
    int indexOf(QStringView name) const;

    // Writes every declared default, in declaration order, without announcements; the
    // clock is read once for all the record's "now" fields.
    void applyDefaults(StoredRecord &record) const;
    // A record whose fields the caller fills from stored values (no defaults evaluated).
    std::shared_ptr<StoredRecord> makeBlank() const { return m_makeBlank(); }

private:
    QString m_entityName;
    std::vector<FieldDescriptor> m_fields;
    std::shared_ptr<StoredRecord> (*m_makeBlank)();
    bool m_defaultsReadClock = false;
};
