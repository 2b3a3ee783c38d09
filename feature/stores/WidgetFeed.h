#pragma once

#include "model/Transaction.h"

#include <QList>

// Where the transaction store hands the whole ledger after a burst of changes, so the
// widget's month summary can be rebuilt. Called on the GUI thread; an implementation
// that builds the summary elsewhere copies the (implicitly shared) list it is given.
class WidgetFeed
{
public:
    virtual ~WidgetFeed() = default;
    virtual void update(const QList<Transaction> &transactions) = 0;
};

// Until the widget feed exists: ignores every update.
class NoWidgetFeed final : public WidgetFeed
{
public:
    void update(const QList<Transaction> &) override {}
};
