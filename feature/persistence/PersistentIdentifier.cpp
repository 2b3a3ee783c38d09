#include "persistence/PersistentIdentifier.h"

#include <QHash>
#include <QHashFunctions>
#include <QMutex>

#include <atomic>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

struct PersistentIdentifier::Scope::Entry
{
    QString storeIdentifier;
    QString entityName;
};

QString PersistentIdentifier::Scope::storeIdentifier() const
{
    return m_entry ? m_entry->storeIdentifier : QString();
}

QString PersistentIdentifier::Scope::entityName() const
{
    return m_entry ? m_entry->entityName : QString();
}

PersistentIdentifier::Scope PersistentIdentifier::scope(const QString &storeIdentifier, const QString &entityName)
{
    if (storeIdentifier.isEmpty() && entityName.isEmpty())
        return Scope();
    // Owns every entry. Never destroyed, so that identifiers held by other statics stay
    // valid through exit, and the entries stay reachable to the end (no leak is reported).
    struct Table
    {
        QMutex mutex;
        std::deque<Scope::Entry> entries;  // a deque never moves what it holds
        QHash<std::pair<QString, QString>, const Scope::Entry *> index;
    };
    static Table *const table = new Table;
    const QMutexLocker lock(&table->mutex);
    const Scope::Entry *&entry = table->index[std::pair<QString, QString>(storeIdentifier, entityName)];
    if (!entry)
        entry = &table->entries.emplace_back(Scope::Entry{storeIdentifier, entityName});
    static_assert(alignof(Scope::Entry) > 1);
    return Scope(entry);
}

PersistentIdentifier PersistentIdentifier::temporary(const QString &entityName)
{
    static std::atomic<quint64> counter{0};
    return PersistentIdentifier(scope(QString(), entityName).m_entry, qint64(++counter), true);
}

PersistentIdentifier PersistentIdentifier::permanent(const QString &storeIdentifier, const QString &entityName,
                                                     qint64 rowId)
{
    return permanent(scope(storeIdentifier, entityName), rowId);
}

PersistentIdentifier PersistentIdentifier::permanent(Scope scope, qint64 rowId)
{
    // A row of 0 reads as temporary, as it always has.
    return PersistentIdentifier(scope.m_entry, rowId, rowId == 0);
}

size_t qHash(const PersistentIdentifier &id, size_t seed) noexcept
{
    if (id.isTemporary())
        return qHashMulti(seed, id.temporaryId());
    // Equal permanent identifiers share the interned entry.
    return qHashMulti(seed, id.rowId(), quintptr(id.entry()));
}
