#pragma once

#include "persistence/FetchDescriptor.h"
#include "persistence/ModelContext.h"
#include "persistence/StoreError.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

// The records of one stored type that a descriptor selects, kept current: fetched at
// construction and again after the context saves, another context of the container
// commits or another process changes the store (several signals in one turn of the
// event loop fetch once). `changed` runs after each refetch. A failed fetch keeps the
// previous records and sets error(). GUI thread, on the context's thread; the context
// must outlive the query.
//
//   LiveQuery<NetWorthItemEntity> m_items{m_store.modelContext(), {}, [this] { rebuild(); }};
template<typename R>
class LiveQuery
{
public:
    LiveQuery(ModelContext &context, FetchDescriptor<R> descriptor, std::function<void()> changed = {})
        : m_context(context), m_descriptor(std::move(descriptor)), m_changed(std::move(changed)),
          m_timer(std::make_unique<QTimer>())
    {
        m_timer->setSingleShot(true);
        m_timer->setInterval(0);
        QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] { refetch(); });
        // Connected with the timer as receiver: they end with it.
        QTimer *timer = m_timer.get();
        const auto schedule = [timer] { timer->start(); };
        QObject::connect(&context, &ModelContext::didSave, timer, schedule);
        QObject::connect(&context, &ModelContext::localChange, timer, schedule);
        QObject::connect(&context, &ModelContext::remoteChange, timer, schedule);
        fetchNow();
    }
    LiveQuery(const LiveQuery &) = delete;
    LiveQuery &operator=(const LiveQuery &) = delete;

    const QList<std::shared_ptr<R>> &records() const { return m_records; }
    const std::optional<StoreError> &error() const { return m_error; }

    // Fetches now and tells `changed`.
    void refetch()
    {
        m_timer->stop();
        fetchNow();
        if (m_changed)
            m_changed();
    }
    // A new selection, fetched now.
    void setDescriptor(FetchDescriptor<R> descriptor)
    {
        m_descriptor = std::move(descriptor);
        refetch();
    }

private:
    void fetchNow()
    {
        auto fetched = m_context.fetch(m_descriptor);
        if (fetched) {
            m_records = std::move(fetched.value());
            m_error.reset();
        } else {
            m_error = fetched.error();
        }
    }

    ModelContext &m_context;
    FetchDescriptor<R> m_descriptor;
    std::function<void()> m_changed;
    std::unique_ptr<QTimer> m_timer;
    QList<std::shared_ptr<R>> m_records;
    std::optional<StoreError> m_error;
};
