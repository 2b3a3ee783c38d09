#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

struct sqlite3;

// Copies a store's write-ahead log back into the store file on a thread of its own, so
// that the commit that fills the log does not wait for the copy (SQLite otherwise makes
// that commit do it). Each connection of the store calls watch() once; a commit that
// leaves at least `threshold` pages in the log then wakes the thread, which runs a
// passive checkpoint (readers and writers go on meanwhile). Destroying it stops the thread
// after the copy under way; its connection, closed last, copies what is left.
// watch() and request() are thread-safe; create and destroy on one thread.
class WalCheckpointer
{
public:
    // SQLite's own default for the automatic checkpoint.
    static constexpr int threshold = 1000;

    WalCheckpointer(const WalCheckpointer &) = delete;
    WalCheckpointer &operator=(const WalCheckpointer &) = delete;
    ~WalCheckpointer();

    // None when the store cannot be opened for writing (the connections then keep
    // SQLite's automatic checkpoint).
    static std::unique_ptr<WalCheckpointer> open(const QString &filePath);

    // Hands the checkpoints of `connection`'s commits to this thread. The connection
    // must be closed before this object is destroyed.
    void watch(sqlite3 *connection);
    void request();
    // Whether a watched connection has committed since this object was made.
    bool sawCommit() const { return m_sawCommit.load(std::memory_order_relaxed); }
    void noteCommit() { m_sawCommit.store(true, std::memory_order_relaxed); }

private:
    explicit WalCheckpointer(sqlite3 *db);
    void run();

    sqlite3 *m_db;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_requested = false;
    bool m_stopping = false;
    std::atomic_bool m_sawCommit = false;
    std::thread m_thread;
};
