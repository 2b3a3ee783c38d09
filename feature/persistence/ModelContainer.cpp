#include "persistence/ModelContainer.h"

#include "persistence/ModelContext.h"
#include "persistence/WalCheckpointer.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QFileInfo>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

#include <atomic>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcContainer, "ModelContainer")

namespace {

QString quoted(const QString &identifier)
{
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

QString nextConnectionName()
{
    static std::atomic<quint64> counter{0};
    return QStringLiteral("tillwise-store-%1").arg(++counter);
}

StoreError openError(const QString &detail, const QString &path)
{
    return StoreError(StoreError::Kind::openFailed, StoreError::Cause::other, detail, path);
}

// SQLite's code travels in the driver's error as text.
StoreError openError(const QSqlError &error, const QString &path)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return StoreError(StoreError::Kind::openFailed,
                      ok ? StoreError::causeOfSqliteCode(code) : StoreError::Cause::other, error.text(), path);
}

// A new store file readable by its owner only, whatever the umask: SQLite gives its log
// and shared-memory files the mode of the store.
bool createPrivateFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::fchmod(fd, 0600);
    ::close(fd);
    return true;
}

// Columns of a table as the file has them; empty when the table does not exist.
QSet<QString> existingColumns(QSqlDatabase &db, const QString &entityName, bool *ok, QSqlError *error)
{
    QSet<QString> columns;
    QSqlQuery query(db);
    *ok = query.exec(QStringLiteral("PRAGMA table_info(") + quoted(entityName) + QLatin1Char(')'));
    if (!*ok)
        *error = query.lastError();
    while (*ok && query.next())
        columns.insert(query.value(1).toString());
    return columns;
}

QString indexName(const Schema::Index &index)
{
    return index.entityName + QLatin1Char('_') + index.fieldNames.join(QLatin1Char('_'));
}

}  // namespace

ModelContainer::ModelContainer(Schema schema, ModelConfiguration configuration)
    : m_schema(std::move(schema)), m_configuration(std::move(configuration))
{
}

ModelContainer::~ModelContainer()
{
    m_mainContext.reset();
    if (!m_primaryConnection.isEmpty()) {
        // Only after a commit of its own: a container that only read leaves the files as
        // they were (another program's log is that program's to copy back).
        const bool wrote = m_checkpointer && m_checkpointer->sawCommit();
        // Every other connection is closed: the checkpointer's copy under way ends before
        // the last one, which it would otherwise make busy.
        if (sqlite3 *primary = handleOf(m_primaryConnection))
            sqlite3_wal_hook(primary, nullptr, nullptr);
        m_checkpointer.reset();
        if (wrote)
            checkpointLog();
        closeConnection(m_primaryConnection);
    }
    m_checkpointer.reset();
}

void ModelContainer::checkpointLog()
{
    if (m_configuration.isStoredInMemoryOnly || m_readOnlyCause)
        return;
    sqlite3 *primary = handleOf(m_primaryConnection);
    if (!primary)
        return;
    // Another program still open on the store keeps SQLite from copying the log back at
    // the last close; a copy of the folder made then (or read where the log cannot be)
    // would miss the newest rows. The copy is made only where it can finish at once: one
    // that waits for another program's reader holds the write lock all that time, and
    // two hundred command-line runs beside a window reading the ledger then kept each
    // other out. Busy, the rows stay in the log, which every connection reads; what could
    // be copied is copied, and the last connection to close copies the rest.
    // The copy itself is passive, without the write lock: a truncating checkpoint copies
    // while it holds that lock, syncs included, and two hundred commands closing one
    // after the other kept the others' saves waiting past their busy time-out. Only the
    // emptying of a log already copied takes the lock, briefly.
    sqlite3_busy_timeout(primary, 0);
    int result = sqlite3_wal_checkpoint_v2(primary, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (result == SQLITE_OK)
        result = sqlite3_wal_checkpoint_v2(primary, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (result != SQLITE_OK && result != SQLITE_BUSY)
        qCWarning(lcContainer) << "checkpoint at close:" << sqlite3_errstr(result);
}

// Whether the log beside a store file holds frames of its current generation: changes
// a reader that cannot use the log (a folder it may not write) does not see. The header's
// salts must be the first frame's (a log reset for reuse has none that match).
static bool logHoldsFrames(const QString &storeFile)
{
    QFile log(storeFile + QStringLiteral("-wal"));
    if (!log.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = log.read(32 + 24);
    if (head.size() < 32 + 24)
        return false;
    const auto word = [&](qsizetype at) {
        return (quint32(quint8(head[at])) << 24) | (quint32(quint8(head[at + 1])) << 16)
            | (quint32(quint8(head[at + 2])) << 8) | quint32(quint8(head[at + 3]));
    };
    const quint32 magic = word(0);
    if (magic != 0x377f0682 && magic != 0x377f0683)
        return false;
    return word(16) == word(32 + 8) && word(20) == word(32 + 12);
}

bool ModelContainer::hasNoRoomBeside(const QString &storeFile)
{
    // Less than SQLite's shared memory and a first page of log need.
    constexpr quint64 least = 1024 * 1024;
    struct statvfs room{};
    if (::statvfs(QFile::encodeName(QFileInfo(storeFile).absolutePath()).constData(), &room) != 0)
        return false;
    return quint64(room.f_bavail) * room.f_frsize < least || (room.f_files > 0 && room.f_favail == 0);
}

StoreResult<std::shared_ptr<ModelContainer>> ModelContainer::create(Schema schema, ModelConfiguration configuration)
{
    std::shared_ptr<ModelContainer> container(new ModelContainer(std::move(schema), std::move(configuration)));
    if (container->m_configuration.isStoredInMemoryOnly) {
        // A named shared-cache memory database, so every context of the container sees it;
        // it lives as long as the container's primary connection.
        container->m_databaseName = QStringLiteral("file:tillwise-memory-%1?mode=memory&cache=shared")
                                        .arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
        container->m_storeIdentifier = container->m_databaseName;
    } else {
        const QString path = container->m_configuration.filePath;
        if (path.isEmpty())
            return openError(QStringLiteral("no store file given"), QString());
        const QFileInfo info(path);
        const QString file = info.absoluteFilePath();
        if (!QDir().mkpath(info.absolutePath())) {
            // A file where the folder should be is no read-only folder: name that file.
            QFileInfo above(info.absolutePath());
            while (!above.exists() && !above.isRoot() && above.absoluteFilePath() != above.absolutePath())
                above = QFileInfo(above.absolutePath());
            if (above.exists() && !above.isDir())
                return StoreError(StoreError::Kind::openFailed, StoreError::Cause::notAFolder,
                                  QString(), above.absoluteFilePath());
            return StoreError(StoreError::Kind::openFailed, StoreError::Cause::readOnly,
                              QStringLiteral("cannot create folder ") + info.absolutePath(), file);
        }
        container->m_databaseName = file;
        container->m_storeIdentifier = file;
        if (info.exists()) {
            // SQLite would open such a file read-only anyway, then fail at the log.
            if (!info.isWritable() || !QFileInfo(info.absolutePath()).isWritable())
                container->m_readOnlyCause = StoreError::Cause::readOnly;
        } else if (!createPrivateFile(file)) {
            return StoreError(StoreError::Kind::openFailed, StoreError::Cause::readOnly,
                              QStringLiteral("cannot create ") + file, file);
        }
    }
    auto primary = container->openConnection();
    if (!primary)
        return primary.error();
    container->m_primaryConnection = primary.value();
    if (!container->m_configuration.isStoredInMemoryOnly) {
        if (auto opened = container->openFile(); !opened)
            return opened.error();
    }
    if (!container->m_readOnlyCause) {
        if (auto setUp = container->setUp(); !setUp)
            return setUp.error();
    }
    if (!container->m_configuration.isStoredInMemoryOnly && !container->m_readOnlyCause) {
        QSqlDatabase db = QSqlDatabase::database(container->m_primaryConnection, false);
        QSqlQuery mode(db);
        if (mode.exec(QStringLiteral("PRAGMA journal_mode")) && mode.next()
            && mode.value(0).toString().compare(u"wal", Qt::CaseInsensitive) == 0) {
            mode.finish();
            container->m_checkpointer = WalCheckpointer::open(container->m_databaseName);
            if (container->m_checkpointer) {
                if (sqlite3 *primary = handleOf(container->m_primaryConnection))
                    container->m_checkpointer->watch(primary);
            }
        }
    }
    return container;
}

QString ModelContainer::storePath() const
{
    return m_configuration.isStoredInMemoryOnly ? QString() : m_storeIdentifier;
}

StoreResult<void> ModelContainer::openFile()
{
    const auto readVersion = [this](std::optional<QSqlError> &failure) {
        QSqlDatabase db = QSqlDatabase::database(m_primaryConnection, false);
        QSqlQuery version(db);
        if (!version.exec(QStringLiteral("PRAGMA user_version")) || !version.next()) {
            failure = version.lastError();
            return 0;
        }
        failure.reset();
        return version.value(0).toInt();
    };
    const auto reopen = [this]() -> StoreResult<void> {
        closeConnection(m_primaryConnection);
        m_primaryConnection.clear();
        auto primary = openConnection();
        if (!primary)
            return primary.error();
        m_primaryConnection = primary.value();
        return {};
    };
    std::optional<QSqlError> failure;
    const int stored = readVersion(failure);
    // A newer version's store is read as it is: no table, column or version of ours goes in.
    if (!failure && !m_readOnlyCause && stored > m_schema.version().userVersion()) {
        m_readOnlyCause = StoreError::Cause::newerVersion;
        if (auto reopened = reopen(); !reopened)
            return reopened;
        (void)readVersion(failure);
    }
    // A full disk leaves no room for the log or its shared memory, and reading needs
    // neither: the store is read as it is, and every save says why it cannot be made.
    if (failure && !m_readOnlyCause && hasNoRoomBeside(m_storeIdentifier)) {
        m_readOnlyCause = StoreError::Cause::diskFull;
        if (auto reopened = reopen(); !reopened)
            return reopened;
        (void)readVersion(failure);
    }
    if (failure && m_readOnlyCause) {
        // Its log cannot be shared from a folder that cannot be written to: the file is
        // read as it stands, which nobody can change either. What the log holds beyond
        // it cannot be shown, and the window says so.
        m_immutable = true;
        if ((m_readOnlyCause == StoreError::Cause::readOnly || m_readOnlyCause == StoreError::Cause::diskFull)
            && logHoldsFrames(m_storeIdentifier))
            m_readOnlyCause = StoreError::Cause::readOnlyLog;
        if (auto reopened = reopen(); !reopened)
            return reopened;
        (void)readVersion(failure);
    }
    if (failure)
        return openError(*failure, m_storeIdentifier);
    return {};
}

StoreResult<QString> ModelContainer::openConnection() const
{
    const QString name = nextConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_databaseName);
        QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_busyTimeoutMs);
        if (m_configuration.isStoredInMemoryOnly)
            options += QStringLiteral(";QSQLITE_OPEN_URI");
        if (m_readOnlyCause)
            options += QStringLiteral(";QSQLITE_OPEN_READONLY");
        if (m_immutable) {
            db.setDatabaseName(QUrl::fromLocalFile(m_databaseName).toString(QUrl::FullyEncoded)
                               + QStringLiteral("?immutable=1"));
            options += QStringLiteral(";QSQLITE_OPEN_URI");
        }
        db.setConnectOptions(options);
        if (!db.open()) {
            const QSqlError error = db.lastError();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            return openError(error, storePath());
        }
        QSqlQuery pragma(db);
        pragma.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(m_busyTimeoutMs));
        // No memory map: pages are read into the page cache, which stays within its bound
        // while a ledger of 100,000 rows (a 50 MB file) is read whole after every change; a
        // map of the file kept every page read resident (50 MB more peak memory for the
        // window) and read no faster here. The cache also serves writes: 8 MB holds the
        // index pages a large save keeps changing, and a save of more spills to the log
        // instead of claiming fresh memory for every page it writes (a 64 MB cache made the
        // save of 100,000 rows slower, not faster).
        pragma.exec(QStringLiteral("PRAGMA cache_size = -8192"));
        pragma.exec(QStringLiteral("PRAGMA mmap_size = 0"));
        // With WAL a commit survives a crash of the program either way; NORMAL leaves out
        // the sync of every commit (a power cut may lose the last ones, never the file).
        pragma.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
        if (m_checkpointer) {
            if (sqlite3 *handle = handleOf(name))
                m_checkpointer->watch(handle);
        }
    }
    return name;
}

void ModelContainer::setBusyTimeout(int milliseconds)
{
    m_busyTimeoutMs = milliseconds;
    if (sqlite3 *primary = handleOf(m_primaryConnection))
        sqlite3_busy_timeout(primary, milliseconds);
}

sqlite3 *ModelContainer::handleOf(const QString &connectionName)
{
    const QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

void ModelContainer::closeConnection(const QString &connectionName)
{
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

StoreResult<void> ModelContainer::setUp()
{
    QSqlDatabase db = QSqlDatabase::database(m_primaryConnection, false);
    QSqlQuery query(db);
    if (!m_configuration.isStoredInMemoryOnly) {
        // WAL lets the window and a command-line run read while the other writes. A file
        // that cannot switch (read-only) keeps its journal mode.
        query.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        query.finish();
    }

    // Decide first whether anything must change, so an up-to-date file is never written.
    auto plan = [&](QStringList &statements, QList<std::pair<const RecordSchema *, const FieldDescriptor *>> &added,
                    int &storedVersion) -> StoreResult<void> {
        statements.clear();
        added.clear();
        QSqlQuery version(db);
        if (!version.exec(QStringLiteral("PRAGMA user_version")) || !version.next())
            return openError(version.lastError(), storePath());
        storedVersion = version.value(0).toInt();
        for (const RecordSchema *type : m_schema.types()) {
            bool ok = false;
            QSqlError failure;
            const QSet<QString> columns = existingColumns(db, type->entityName(), &ok, &failure);
            if (!ok)
                return openError(failure, storePath());
            if (columns.isEmpty()) {
                // AUTOINCREMENT: a row id is never handed out twice, so the identity of a
                // deleted record never passes to a later row.
                QString sql = QStringLiteral("CREATE TABLE ") + quoted(type->entityName())
                              + QStringLiteral(" (\"_pk\" INTEGER PRIMARY KEY AUTOINCREMENT");
                for (const FieldDescriptor &field : type->fields())
                    sql += QStringLiteral(", ") + quoted(field.name) + QLatin1Char(' ') + sqlColumnType(field.type);
                sql += QLatin1Char(')');
                statements.append(sql);
                continue;
            }
            for (const FieldDescriptor &field : type->fields()) {
                if (columns.contains(field.name))
                    continue;
                statements.append(QStringLiteral("ALTER TABLE ") + quoted(type->entityName())
                                  + QStringLiteral(" ADD COLUMN ") + quoted(field.name) + QLatin1Char(' ')
                                  + sqlColumnType(field.type));
                added.append({type, &field});
            }
        }
        QSqlQuery indexes(db);
        QSet<QString> existingIndexes;
        if (indexes.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"))) {
            while (indexes.next())
                existingIndexes.insert(indexes.value(0).toString());
        }
        for (const Schema::Index &index : m_schema.indexes()) {
            const QString name = indexName(index);
            if (existingIndexes.contains(name))
                continue;
            QStringList columns;
            for (const QString &field : index.fieldNames)
                columns.append(quoted(field));
            statements.append(QStringLiteral("CREATE INDEX IF NOT EXISTS ") + quoted(name) + QStringLiteral(" ON ")
                              + quoted(index.entityName) + QStringLiteral(" (") + columns.join(QStringLiteral(", "))
                              + QLatin1Char(')'));
        }
        return {};
    };

    QStringList statements;
    QList<std::pair<const RecordSchema *, const FieldDescriptor *>> added;
    int storedVersion = 0;
    if (auto planned = plan(statements, added, storedVersion); !planned)
        return planned;
    const int version = m_schema.version().userVersion();
    if (statements.isEmpty() && storedVersion >= version)
        return {};

    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return openError(query.lastError(), storePath());
    auto fail = [&](const QSqlQuery &failed) -> StoreResult<void> {
        const QSqlError error = failed.lastError();
        QSqlQuery undo(db);
        undo.exec(QStringLiteral("ROLLBACK"));
        return openError(error, storePath());
    };
    // Another process may have set the file up meanwhile: plan again under the lock.
    if (auto planned = plan(statements, added, storedVersion); !planned) {
        QSqlQuery undo(db);
        undo.exec(QStringLiteral("ROLLBACK"));
        return planned;
    }
    for (const QString &sql : std::as_const(statements)) {
        QSqlQuery step(db);
        if (!step.exec(sql))
            return fail(step);
    }
    // Rows that predate an added column get the column's declared default.
    for (const auto &[type, field] : std::as_const(added)) {
        if (field->isOptional && !field->defaultSqlValue().isValid())
            continue;
        const QString table = quoted(type->entityName());
        if (field->defaultKind == StoredDefault::Kind::newUuid) {
            QSqlQuery rows(db);
            if (!rows.exec(QStringLiteral("SELECT rowid FROM ") + table))
                return fail(rows);
            QList<qlonglong> rowIds;
            while (rows.next())
                rowIds.append(rows.value(0).toLongLong());
            rows.finish();
            QSqlQuery fill(db);
            fill.prepare(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + quoted(field->name)
                         + QStringLiteral(" = ? WHERE rowid = ?"));
            for (qlonglong rowId : std::as_const(rowIds)) {
                fill.bindValue(0, field->defaultSqlValue());
                fill.bindValue(1, rowId);
                if (!fill.exec())
                    return fail(fill);
            }
        } else {
            QSqlQuery fill(db);
            fill.prepare(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + quoted(field->name)
                         + QStringLiteral(" = ?"));
            fill.bindValue(0, field->defaultSqlValue());
            if (!fill.exec())
                return fail(fill);
        }
    }
    if (storedVersion < version) {
        QSqlQuery step(db);
        // An integer of our own making; PRAGMA takes no bound values.
        if (!step.exec(QStringLiteral("PRAGMA user_version = %1").arg(version)))
            return fail(step);
    }
    if (!query.exec(QStringLiteral("COMMIT")))
        return fail(query);
    return {};
}

ModelContext &ModelContainer::mainContext()
{
    if (!m_mainContext) {
        m_mainContext.reset(new ModelContext(*this, m_primaryConnection, false));
        m_mainContext->setRemoteChangePollInterval(1000);
    }
    return *m_mainContext;
}
