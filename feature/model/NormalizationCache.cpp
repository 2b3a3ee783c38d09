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
    // Emptied entries are freed after the lock is let go: 20,000 names freed under it
    // kept every other thread waiting.
    std::unordered_map<Key, QString, KeyHash> emptied;
    QMutexLocker locker(&m_lock);
    if (qsizetype(m_entries.size()) >= limit) {
        const size_t buckets = m_entries.bucket_count();
        emptied.swap(m_entries);
        // The bucket array of the size it had, so refilling does not rehash from scratch.
        m_entries.rehash(buckets);
    }
    m_entries.insert_or_assign(std::move(key), name);
    locker.unlock();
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
