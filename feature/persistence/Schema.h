#pragma once

#include "persistence/RecordSchema.h"
#include "persistence/SchemaVersion.h"

#include <QList>
#include <QString>
#include <QStringList>

// The record classes a container holds, in order, with the schema version, and the
// non-unique indexes the store keeps for the fetches the stores make.
class Schema
{
public:
    struct Index
    {
        QString entityName;
        QStringList fieldNames;
    };

    Schema(QList<const RecordSchema *> types, SchemaVersion version, QList<Index> indexes = {});

    const QList<const RecordSchema *> &types() const { return m_types; }
    SchemaVersion version() const { return m_version; }
    const QList<Index> &indexes() const { return m_indexes; }
    bool contains(const RecordSchema &type) const { return m_types.contains(&type); }
    const RecordSchema *type(QStringView entityName) const;

private:
    QList<const RecordSchema *> m_types;
    SchemaVersion m_version;
    QList<Index> m_indexes;
};
