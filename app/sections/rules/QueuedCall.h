#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// Runs `work` once on a later turn of the event loop, however often it was asked for in
// the meantime; nothing runs once the context object is gone. GUI thread.
class QueuedCall
{
public:
    QueuedCall(QObject *context, std::function<void()> work) : m_context(context), m_work(std::move(work)) {}

    void request()
    {
        if (m_pending)
            return;
        m_pending = true;
        QTimer::singleShot(0, m_context, [this] {
            if (std::exchange(m_pending, false))
                m_work();
        });
    }
    // A request not yet run is dropped (the work ran some other way).
    void cancel() { m_pending = false; }

private:
    QObject *m_context;
    std::function<void()> m_work;
    bool m_pending = false;
};
