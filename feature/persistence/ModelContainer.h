#pragma once

#include "persistence/ModelConfiguration.h"
#include "persistence/Schema.h"
#include "persistence/StoreError.h"
#include "persistence/StoreResult.h"

#include <QMutex>

#include <QString>

#include <memory>
#include <optional>

class ModelContext;
class CloudMirror;
class WalCheckpointer;
struct sqlite3;

// One store (a SQLite file, or a named shared in-memory database) holding the tables of
// a schema. Creating the container opens the store, switches a file to WAL with a busy
// time-out, adds missing tables, columns and indexes (never dropping anything) and
// records the schema version. A new file is made readable by its owner only. A store
// written by a newer schema version, and one whose file or folder cannot be written to,
// is opened read-only instead, untouched: it is read as it is and every save fails with
// readOnlyCause(). Its main context is created on first use on the calling
// thread; further contexts open their own connection (see ModelContext). The log of a
// file is copied back into it on a thread of the container's (WalCheckpointer), not by
// the commit that fills it, and wholly (the log emptied) when a container that committed
// closes, so that the file alone holds every row even while another program has the
// store open.
// A store on a disk without room for its log is opened read-only too (diskFull), since
// reading needs no room. A read-only store whose log holds changes it cannot read (a copy without its shared
// memory file, in a folder it may not write) has readOnlyCause() readOnlyLog.
class ModelContainer
{
public:
    static StoreResult<std::shared_ptr<ModelContainer>> create(Schema schema, ModelConfiguration configuration);
    ~ModelContainer();
    ModelContainer(const ModelContainer &) = delete;
    ModelContainer &operator=(const ModelContainer &) = delete;

    const Schema &schema() const { return m_schema; }
    const ModelConfiguration &configuration() const { return m_configuration; }
    // Identifies the store in persistent identifiers: the file's absolute path, or the
    // in-memory database name.
    const QString &storeIdentifier() const { return m_storeIdentifier; }
    // The store's file; empty in memory.
    QString storePath() const;
    // Why the store was opened read-only; none when it can be saved.
    std::optional<StoreError::Cause> readOnlyCause() const { return m_readOnlyCause; }
    // Whether the disk of the store's folder has (almost) no room left: too little for
    // its log. A failure that this explains is the full disk's.
    static bool hasNoRoomBeside(const QString &storeFile);

    ModelContext &mainContext();

    // The cloud mirror attached by the factory, if any.
    const std::shared_ptr<CloudMirror> &cloudMirror() const { return m_cloudMirror; }
    void setCloudMirror(std::shared_ptr<CloudMirror> mirror) { m_cloudMirror = std::move(mirror); }

    // Milliseconds a connection waits for another connection's write lock: the window's,
    // and a command-line run's, which no one watches and which must store its row even
    // behind a burst of two hundred others on a loaded machine.
    static constexpr int busyTimeoutMs = 5000;
    static constexpr int commandBusyTimeoutMs = 60000;
    // The wait of every connection of this container from now on (busyTimeoutMs until
    // set). Thread of the main context.
    void setBusyTimeout(int milliseconds);

private:
    friend class ModelContext;
    ModelContainer(Schema schema, ModelConfiguration configuration);

    StoreResult<QString> openConnection() const;
    static void closeConnection(const QString &connectionName);
    // The SQLite handle of a connection QtSql opened, for statements of our own.
    static sqlite3 *handleOf(const QString &connectionName);
    StoreResult<void> setUp();
    // A full checkpoint that empties the log (TRUNCATE), on the primary connection of a
    // store that can be written; the last thing before it closes, when this container
    // committed to it.
    void checkpointLog();
    // For a file: whether the store can be written, and a connection that reads a store
    // that cannot. Read-only when told so already or when written by a newer version.
    StoreResult<void> openFile();

    Schema m_schema;
    ModelConfiguration m_configuration;
    QString m_databaseName;
    QString m_storeIdentifier;
    QString m_primaryConnection;
    std::optional<StoreError::Cause> m_readOnlyCause;
    // Connection options of a read-only store: plain, or the file taken as immutable
    // (a log in a folder that cannot be written to).
    bool m_immutable = false;
    int m_busyTimeoutMs = busyTimeoutMs;
    std::unique_ptr<ModelContext> m_mainContext;
    // Every open context of this container, so that a commit by one reaches the others
    // as a local change rather than a remote one.
    mutable QMutex m_contextsMutex;
    std::vector<ModelContext *> m_contexts;
    std::shared_ptr<CloudMirror> m_cloudMirror;
    std::unique_ptr<WalCheckpointer> m_checkpointer;  // none in memory or without WAL
};
