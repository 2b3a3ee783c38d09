#pragma once

#include "model/Transaction.h"

#include <QList>

#include <cstddef>
#include <future>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// What was worked out over a list of rows, kept for the last few lists so that the
// sections over one list work it out once. A list is known by its shared data and size
// (a changed list has other data) and by `Extra` (the zone, say); the keeper holds the
// list, so its data cannot become another list's, and lets it go once only the keeper
// holds it. `make` runs outside the lock, once per list: a second thread asking while it
// runs waits for its value. A `make` that throws is kept by no one; the ones waiting for
// it get the exception. Any thread.
template<typename Value, typename Extra>
class KeptForList
{
public:
    explicit KeptForList(std::size_t capacity) : m_capacity(capacity) {}

    template<typename Make>
    std::shared_ptr<const Value> get(const QList<Transaction> &list, const Extra &extra, Make make)
    {
        Future future;
        std::promise<std::shared_ptr<const Value>> promise;
        bool mine = false;
        std::vector<Entry> dropped;  // let go outside the lock: the last hold of many rows
        {
            const std::lock_guard lock(m_mutex);
            for (auto it = m_entries.begin(); it != m_entries.end();) {
                if (it->list.isDetached()) {
                    dropped.push_back(std::move(*it));
                    it = m_entries.erase(it);
                } else {
                    ++it;
                }
            }
            for (const Entry &entry : m_entries) {
                if (entry.list.isSharedWith(list) && entry.list.size() == list.size() && entry.extra == extra) {
                    future = entry.value;
                    break;
                }
            }
            if (!future.valid()) {
                mine = true;
                future = promise.get_future().share();
                if (m_entries.size() >= m_capacity) {
                    dropped.push_back(std::move(m_entries.front()));
                    m_entries.erase(m_entries.begin());
                }
                m_entries.push_back(Entry{list, extra, future});
            }
        }
        dropped.clear();
        if (mine) {
            try {
                promise.set_value(make());
            } catch (...) {
                promise.set_exception(std::current_exception());
                const std::lock_guard lock(m_mutex);
                std::erase_if(m_entries, [&](const Entry &entry) { return entry.list.isSharedWith(list) && entry.extra == extra; });
            }
        }
        return future.get();
    }

    void forget()
    {
        std::vector<Entry> dropped;
        const std::lock_guard lock(m_mutex);
        dropped.swap(m_entries);
    }

private:
    using Future = std::shared_future<std::shared_ptr<const Value>>;
    struct Entry
    {
        QList<Transaction> list;
        Extra extra;
        Future value;
    };
    std::size_t m_capacity;
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
};
