#include "persistence/WalCheckpointer.h"

#include <sqlite3.h>

#include <memory>

namespace {

int committed(void *checkpointer, sqlite3 *, const char *, int pagesInLog)
{
    auto *self = static_cast<WalCheckpointer *>(checkpointer);
    self->noteCommit();
    if (pagesInLog >= WalCheckpointer::threshold)
        self->request();
    return SQLITE_OK;
}

}  // namespace

std::unique_ptr<WalCheckpointer> WalCheckpointer::open(const QString &filePath)
{
    sqlite3 *db = nullptr;
    const QByteArray path = filePath.toUtf8();
    // A file the system lets us only read opens read-only: nothing to copy back then.
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK
        || sqlite3_db_readonly(db, "main") != 0) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    return std::unique_ptr<WalCheckpointer>(new WalCheckpointer(db));
}

WalCheckpointer::WalCheckpointer(sqlite3 *db) : m_db(db), m_thread([this] { run(); }) {}

WalCheckpointer::~WalCheckpointer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
    sqlite3_close_v2(m_db);
}

void WalCheckpointer::watch(sqlite3 *connection)
{
    // Replaces the automatic checkpoint of that connection.
    sqlite3_wal_hook(connection, &committed, this);
}

void WalCheckpointer::request()
{
    {
        std::lock_guard lock(m_mutex);
        m_requested = true;
    }
    m_wake.notify_one();
}

void WalCheckpointer::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_requested || m_stopping; });
        if (m_stopping)
            return;
        m_requested = false;
        lock.unlock();
        // A connection opens the log only when it first reads: a read of the schema
        // does, so the checkpoint has the log to copy from.
        sqlite3_exec(m_db, "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr);
        // Passive: copies what no reader still needs and never waits for a lock; a
        // later commit asks again for the rest.
        sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        lock.lock();
    }
}
