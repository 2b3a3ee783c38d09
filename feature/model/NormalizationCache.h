#pragma once

#include <QHashFunctions>
#include <QMutex>
#include <QString>

#include <optional>
#include <unordered_map>

// Process-wide cache of normalised merchant names, keyed by the raw text exactly
// as passed. Bounded by emptying it whole; the lock is held only for one lookup
// or one insertion, never while a name is computed.
class NormalizationCache
{
public:
    static constexpr qsizetype limit = 20000;

    // The one instance of the process, made on first use.
    static NormalizationCache &shared();

    NormalizationCache();
    NormalizationCache(const NormalizationCache &) = delete;
    NormalizationCache &operator=(const NormalizationCache &) = delete;

    std::optional<QString> lookup(const QString &text);
    // Empties the cache first when it already holds `limit` entries or more.
    void store(const QString &name, const QString &text);
    qsizetype count();
    bool contains(const QString &text);

private:
    // The hash travels with the key, so it is computed before the lock is taken.
    struct Key
    {
        QString text;
        size_t hash;
        bool operator==(const Key &other) const { return hash == other.hash && text == other.text; }
    };
    struct KeyHash
    {
        size_t operator()(const Key &key) const noexcept { return key.hash; }
    };

    QMutex m_lock;
    std::unordered_map<Key, QString, KeyHash> m_entries;
};
