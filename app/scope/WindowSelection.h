#pragma once

#include "scope/MacScope.h"

#include <QObject>

// The window's selection of transactions, shared by the two transaction lists and the
// inspector; changed() fires only on a real change. GUI thread.
class WindowSelection : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    const MacSelection &ids() const { return m_ids; }
    void setIds(const MacSelection &ids)
    {
        if (ids == m_ids)
            return;
        m_ids = ids;
        Q_EMIT changed();
    }
    // The one id when exactly one is selected.
    std::optional<QUuid> single() const
    {
        return m_ids.size() == 1 ? std::optional<QUuid>(*m_ids.cbegin()) : std::nullopt;
    }

Q_SIGNALS:
    void changed();

private:
    MacSelection m_ids;
};
