/*
 * Holds the record classes, version and indexes, and finds a class by its exact entity name,
 * giving null for an unknown one; the classes are not owned and must outlive it.
 */
#include "persistence/Schema.h"

Schema::Schema(QList<const RecordSchema *> types, SchemaVersion version, QList<Index> indexes)
    : m_types(std::move(types)), m_version(version), m_indexes(std::move(indexes))
{
}

const RecordSchema *Schema::type(QStringView entityName) const
{
    for (const RecordSchema *t : m_types) {
        if (t->entityName() == entityName)
            return t;
    }
    return nullptr;
}
