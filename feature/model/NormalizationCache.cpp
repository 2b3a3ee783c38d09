#include "model/NormalizationCache.h"

#include <QMutexLocker>

NormalizationCache &NormalizationCache::shared()
{
    static NormalizationCache instance;
    return instance;
}

NormalizationCache::NormalizationCache() = default;

std::optional<QString> NormalizationCache::lookup(const QString &text)
{
    const Key key{text, qHash(text)};
    QMutexLocker locker(&m_lock);
    if (m_entries.empty())
        return std::nullopt;
    const auto found = m_entries.find(key);
    if (found == m_entries.end())
        return std::nullopt;
    return found->second;
}

void NormalizationCache::store(const QString &name, const QString &text)
{
    Key key{text, qHash(text)};
    QMutexLocker locker(&m_lock);
    // clear() keeps the bucket array, so refilling does not rehash from scratch.
    if (qsizetype(m_entries.size()) >= limit)
        m_entries.clear();
    m_entries.insert_or_assign(std::move(key), name);
}

qsizetype NormalizationCache::count()
{
    QMutexLocker locker(&m_lock);
    return qsizetype(m_entries.size());
}

bool NormalizationCache::contains(const QString &text)
{
    const Key key{text, qHash(text)};
    QMutexLocker locker(&m_lock);
    return m_entries.find(key) != m_entries.end();
}
