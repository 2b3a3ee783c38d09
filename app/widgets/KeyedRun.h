#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <memory>
#include <optional>

// A section's background computation, keyed by a text of what it depends on (for
// example "refreshToken|entity-or-*|month-seconds"). run() with a new key starts the
// work in the thread pool; with the key of the last start it does nothing. Only the
// result of the newest start is delivered, on the owner's thread: an older run that
// ends later is dropped, and until the new result arrives the previous one stays (the
// view keeps showing it). Nothing is delivered once the owner or this object is gone.
//
// The work runs in another thread: give it copies of its inputs (values, not stores,
// contexts or widgets). Construct, run() and read on the owner's thread, which is the
// application's main thread.
//
//   KeyedRun<Summary> m_run{this, [this](const Summary &s) { show(s); }};
//   m_run.run(key, [transactions = m_store.transactions()] { return summarise(transactions); });
template<typename Result>
class KeyedRun
{
public:
    using Deliver = std::function<void(const Result &)>;

    KeyedRun(QObject *owner, Deliver deliver) : m_state(std::make_shared<State>())
    {
        m_state->owner = owner;
        m_state->deliver = std::move(deliver);
    }
    KeyedRun(const KeyedRun &) = delete;
    KeyedRun &operator=(const KeyedRun &) = delete;

    // Starts `work` (callable with no arguments returning Result) unless `key` is the key
    // of the last start. True when it started.
    template<typename Work>
    bool run(const QString &key, Work work)
    {
        if (m_state->key && *m_state->key == key)
            return false;
        m_state->key = key;
        const quint64 generation = ++m_state->generation;
        m_state->running = true;
        std::weak_ptr<State> weak = m_state;
        // The continuation runs where the work ended and posts the delivery to the event
        // loop: always queued (never inside this call), and nothing but the queued call
        // depends on the owner, which may be gone by then.
        QtConcurrent::run(std::move(work)).then(QtFuture::Launch::Sync, [weak, generation](QFuture<Result> done) {
            // A run that ends while the application quits has no one to deliver to: the
            // application drops its instance before it waits for the pool.
            QCoreApplication *application = QCoreApplication::instance();
            if (!application)
                return;
            QMetaObject::invokeMethod(
                application, [weak, generation, done] { State::deliverNewest(weak, generation, done); },
                Qt::QueuedConnection);
        });
        return true;
    }

    // Forgets the key, so that the next run() starts whatever its key.
    void invalidate() { m_state->key.reset(); }
    // The key of the last start.
    std::optional<QString> key() const { return m_state->key; }
    // The newest start has not delivered yet.
    bool isRunning() const { return m_state->running; }
    // The latest delivered result, none before the first.
    const std::optional<Result> &result() const { return m_state->result; }

private:
    struct State
    {
        QPointer<QObject> owner;
        Deliver deliver;
        std::optional<QString> key;
        quint64 generation = 0;
        bool running = false;
        std::optional<Result> result;

        static void deliverNewest(const std::weak_ptr<State> &weak, quint64 generation, QFuture<Result> done)
        {
            const std::shared_ptr<State> state = weak.lock();
            if (!state || !state->owner || state->generation != generation)
                return;
            state->running = false;
            try {
                state->result = done.result();
            } catch (...) {
                return;  // a throwing run leaves the previous result
            }
            state->deliver(*state->result);
        }
    };
    std::shared_ptr<State> m_state;
};
