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
    // False for a feed that ignores every update: the store then reads no ledger for it.
    virtual bool takesUpdates() const { return true; }
};

// Until the widget feed exists: ignores every update.
class NoWidgetFeed final : public WidgetFeed
{
public:
    void update(const QList<Transaction> &) override {}
    bool takesUpdates() const override { return false; }
};
