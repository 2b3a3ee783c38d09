#include "persistence/PersistentIdentifier.h"

#include <QHashFunctions>

#include <atomic>

PersistentIdentifier PersistentIdentifier::temporary(QString entityName)
{
    static std::atomic<quint64> counter{0};
    PersistentIdentifier id;
    id.m_entityName = std::move(entityName);
    id.m_temporaryId = ++counter;
    return id;
}

PersistentIdentifier PersistentIdentifier::permanent(QString storeIdentifier, QString entityName, qint64 rowId)
{
    PersistentIdentifier id;
    id.m_storeIdentifier = std::move(storeIdentifier);
    id.m_entityName = std::move(entityName);
    id.m_rowId = rowId;
    return id;
}

size_t qHash(const PersistentIdentifier &id, size_t seed) noexcept
{
    if (id.isTemporary())
        return qHashMulti(seed, id.temporaryId());
    return qHashMulti(seed, id.rowId(), id.entityName(), id.storeIdentifier());
}
