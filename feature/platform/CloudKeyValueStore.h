#pragma once

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// A small key-value store shared between the user's machines. Values are Booleans,
// integers (qint64), reals, texts and data. A change that arrives from elsewhere is
// announced by externalChange(reason, keys), after the call that found it has returned:
// reason 0 server change, 1 initial sync, 2 quota exceeded, 3 account changed, none when
// the notice carried no reason; the keys whose values changed. GUI thread.
class CloudKeyValueStore : public QObject
{
    Q_OBJECT

public:
    enum Reason { serverChange = 0, initialSyncChange = 1, quotaViolation = 2, accountChange = 3 };

    using QObject::QObject;
    // Invalid when the key holds nothing.
    virtual QVariant object(const QString &key) const = 0;
    virtual void setObject(const QString &key, const QVariant &value) = 0;
    virtual void removeObject(const QString &key) = 0;
    // Sends what was set and takes what others sent; false when that failed.
    virtual bool synchronize() = 0;

Q_SIGNALS:
    void externalChange(std::optional<int> reason, const QStringList &changedKeys);
};

// The desktop's stand-in: one JSON file that every "machine" sharing it reads and writes
// (written whole and atomically). synchronize() compares the file with what this store
// last saw of it and announces the keys that others changed meanwhile: the first time
// (nothing seen yet, so every key the file holds) as the initial sync, later as a server
// change; a change of the file seen while it runs is a server change too. Keys set here
// and not yet synchronised are not announced: they win. The file is
// $TILLWISE_CLOUD_KV_FILE when set, else "cloud-key-value.json" in the data folder.
class FileCloudKeyValueStore final : public CloudKeyValueStore
{
    Q_OBJECT

public:
    explicit FileCloudKeyValueStore(QString filePath = defaultFilePath(), QObject *parent = nullptr);
    static QString defaultFilePath();

    QString filePath() const { return m_path; }
    QVariant object(const QString &key) const override;
    void setObject(const QString &key, const QVariant &value) override;
    void removeObject(const QString &key) override;
    bool synchronize() override;

private:
    QVariantMap readFile(bool *readable) const;
    void fileChanged();
    void watch();
    // The keys whose values differ between what was seen and `file`, less those set here
    // since; `file` becomes what was seen.
    QStringList takeChanges(const QVariantMap &file);
    void announceLater(int reason, const QStringList &keys);

    QString m_path;
    QVariantMap m_values;
    QVariantMap m_pending;   // set since the last synchronize(); invalid = removed
    QVariantMap m_seen;      // the file's values as last read or written here
    mutable QByteArray m_lastSeen;   // the file's bytes as last read or written
    bool m_synchronized = false;
    QFileSystemWatcher m_watcher;
};

// For tests: values in memory; announce() plays a change from elsewhere.
class InMemoryCloudKeyValueStore final : public CloudKeyValueStore
{
public:
    using CloudKeyValueStore::CloudKeyValueStore;
    QVariant object(const QString &key) const override { return m_values.value(key); }
    void setObject(const QString &key, const QVariant &value) override { m_values.insert(key, value); }
    void removeObject(const QString &key) override { m_values.remove(key); }
    bool synchronize() override
    {
        ++synchronizations;
        return true;
    }
    void announce(std::optional<int> reason, const QStringList &keys = {}) { Q_EMIT externalChange(reason, keys); }
    int synchronizations = 0;

private:
    QVariantMap m_values;
};
