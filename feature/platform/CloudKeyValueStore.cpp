/*
 * Keeps a key-value store in one JSON file that several processes or machines may share. Reads are
 * answered from memory; writes change memory at once and are queued until synchronize() merges
 * them over the file's present contents and saves. A file watcher picks up changes made by others
 * in between. Both paths compare the file with what was last seen to find the changed keys, and
 * both lay the queued writes on top, so local changes win until they are saved.
 */
#include "platform/CloudKeyValueStore.h"

#include "core/DataDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

// Each value with its kind, so an integer stays an integer on the other machine.
QJsonObject encoded(const QVariant &value)
{
    QJsonObject entry;
    switch (value.typeId()) {
    case QMetaType::Bool:
        entry.insert(u"bool", value.toBool());
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        // Written as text because a JSON number is read as a double, which cannot hold every
        // integer beyond 2^53. decoded() gives back a qint64.
        entry.insert(u"int", QString::number(value.toLongLong()));
        break;
    case QMetaType::Double:
        entry.insert(u"real", value.toDouble());
        break;
    case QMetaType::QByteArray:
        entry.insert(u"data", QString::fromLatin1(value.toByteArray().toBase64()));
        break;
    default:
        // Any other type is kept as its text and comes back as a string.
        entry.insert(u"string", value.toString());
        break;
    }
    return entry;
}

QVariant decoded(const QJsonObject &entry)
{
    if (entry.contains(u"bool") && entry.value(u"bool").isBool())
        return entry.value(u"bool").toBool();
    if (entry.contains(u"int")) {
        bool ok = false;
        const qint64 number = entry.value(u"int").toString().toLongLong(&ok);
        // A malformed integer gives an invalid value, which makes readFile() leave the key out.
        return ok ? QVariant::fromValue(number) : QVariant();
    }
    if (entry.value(u"real").isDouble())
        return entry.value(u"real").toDouble();
    if (entry.value(u"data").isString())
        return QByteArray::fromBase64(entry.value(u"data").toString().toLatin1());
    if (entry.value(u"string").isString())
        return entry.value(u"string").toString();
    return {};
}

} // namespace

FileCloudKeyValueStore::FileCloudKeyValueStore(QString filePath, QObject *parent)
    : CloudKeyValueStore(parent), m_path(std::move(filePath))
{
    bool readable = false;
    // Fills only the values. What was seen stays empty, so the keys found here can still be
    // announced as changes later.
    m_values = readFile(&readable);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &FileCloudKeyValueStore::fileChanged);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &FileCloudKeyValueStore::fileChanged);
    watch();
}

QString FileCloudKeyValueStore::defaultFilePath()
{
    const QString overridden = qEnvironmentVariable("TILLWISE_CLOUD_KV_FILE");
    if (!overridden.isEmpty())
        return overridden;
    return QDir(dataDirectory()).filePath(QStringLiteral("cloud-key-value.json"));
}

void FileCloudKeyValueStore::watch()
{
    // A file replaced by a rename is a new file: watch the folder too, and the file again.
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!m_watcher.directories().contains(folder))
        m_watcher.addPath(folder);
    // The file may not exist yet; the folder's watch then reports its creation, and fileChanged()
    // comes back here to add it.
    if (QFileInfo::exists(m_path) && !m_watcher.files().contains(m_path))
        m_watcher.addPath(m_path);
}

QVariantMap FileCloudKeyValueStore::readFile(bool *readable) const
{
    *readable = false;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // Recorded before parsing, so fileChanged() does not parse the same bytes again even when they
    // are not a JSON object.
    m_lastSeen = bytes;
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return {};
    *readable = true;
    QVariantMap values;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QVariant value = decoded(it.value().toObject());
        if (value.isValid())
            values.insert(it.key(), value);
    }
    return values;
}

QVariant FileCloudKeyValueStore::object(const QString &key) const
{
    return m_values.value(key);
}

void FileCloudKeyValueStore::setObject(const QString &key, const QVariant &value)
{
    // An invalid value marks a removal in the queue, so setting one has to mean removing the key.
    if (!value.isValid())
        return removeObject(key);
    m_values.insert(key, value);
    m_pending.insert(key, value);
}

void FileCloudKeyValueStore::removeObject(const QString &key)
{
    m_values.remove(key);
    m_pending.insert(key, QVariant());
}

QStringList FileCloudKeyValueStore::takeChanges(const QVariantMap &file)
{
    QStringList keys;
    for (auto it = file.cbegin(); it != file.cend(); ++it) {
        const auto seen = m_seen.constFind(it.key());
        // Types are compared as well, since QVariant can treat an integer 1 and a real 1.0 as
        // equal.
        if (seen == m_seen.cend() || seen->typeId() != it->typeId() || *seen != *it)
            keys.append(it.key());
    }
    // The first pass cannot find keys that have gone from the file; this one adds them, without
    // duplicates.
    for (auto it = m_seen.cbegin(); it != m_seen.cend(); ++it) {
        if (!file.contains(it.key()))
            keys.append(it.key());
    }
    m_seen = file;
    // Runs after the file has become what was seen, so a foreign change to a queued key is passed
    // over for good, not announced later.
    keys.removeIf([this](const QString &key) { return m_pending.contains(key); });
    return keys;
}

void FileCloudKeyValueStore::announceLater(int reason, const QStringList &keys)
{
    if (keys.isEmpty())
        return;
    // As the platform does: after the call that found the change, never inside it.
    QMetaObject::invokeMethod(this, [this, reason, keys] { Q_EMIT externalChange(reason, keys); }, Qt::QueuedConnection);
}

bool FileCloudKeyValueStore::synchronize()
{
    // What others wrote since, with our own changes laid over it.
    bool readable = false;
    QVariantMap merged = readFile(&readable);
    if (readable)
        announceLater(m_synchronized ? serverChange : initialSyncChange, takeChanges(merged));
    // Set after the reason was chosen, and even when no file could be read, so only the first call
    // can report an initial sync.
    m_synchronized = true;
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
        if (it.value().isValid())
            merged.insert(it.key(), it.value());
        else
            merged.remove(it.key());
    }
    m_values = merged;
    // With nothing queued the file is not rewritten, so other watchers are not woken.
    if (m_pending.isEmpty())
        return true;
    QJsonObject object;
    for (auto it = merged.cbegin(); it != merged.cend(); ++it)
        object.insert(it.key(), encoded(it.value()));
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    // QSaveFile replaces the file only on commit. On failure the queue is kept, so the next call
    // tries again.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return false;
    m_pending.clear();
    m_seen = merged;
    // Lets fileChanged() recognise the notice caused by this write and ignore it.
    m_lastSeen = bytes;
    watch();
    return true;
}

void FileCloudKeyValueStore::fileChanged()
{
    // Comes first, before the early returns, because a replaced file has dropped out of the
    // watcher.
    watch();
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    if (bytes == m_lastSeen)
        return;  // our own write, or no change
    bool readable = false;
    QVariantMap values = readFile(&readable);
    // Contents that do not parse leave the present values in place.
    if (!readable)
        return;
    const QStringList changed = takeChanges(values);
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
        if (it.value().isValid())
            values.insert(it.key(), it.value());
        else
            values.remove(it.key());
    }
    // Assigned before the signal, so a listener that calls object() gets the new values.
    m_values = values;
    if (!changed.isEmpty())
        Q_EMIT externalChange(int(serverChange), changed);
}
