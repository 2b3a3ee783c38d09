#pragma once

#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

// A second connection to a store file that tries to take its write lock (BEGIN IMMEDIATE,
// no busy wait) every two milliseconds on a thread of its own, as another window or a
// command-line run would: longestWaitMs() is the longest stretch the lock was refused,
// from the first refused try to the next that took it (so within a try of the hold).
class LockProbe
{
public:
    explicit LockProbe(const QString &storePath)
    {
        if (sqlite3_open_v2(storePath.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            return;
        m_thread = std::thread([this] { run(); });
    }
    ~LockProbe() { stop(); }

    // Stops the probe; a stretch still refused counts until now.
    void stop()
    {
        if (m_thread.joinable()) {
            m_stopping.store(true);
            m_thread.join();
        }
        if (m_db) {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
    }

    double longestWaitMs() const { return m_longestMs.load(); }

private:
    using Clock = std::chrono::steady_clock;

    void run()
    {
        std::optional<Clock::time_point> refusedSince;
        const auto note = [&] {
            if (refusedSince) {
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - *refusedSince).count();
                m_longestMs.store(std::max(m_longestMs.load(), ms));
                refusedSince.reset();
            }
        };
        while (!m_stopping.load()) {
            if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) {
                sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
                note();
            } else if (!refusedSince) {
                refusedSince = Clock::now();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        note();
    }

    sqlite3 *m_db = nullptr;
    std::atomic<bool> m_stopping = false;
    std::atomic<double> m_longestMs = 0;
    std::thread m_thread;
};
