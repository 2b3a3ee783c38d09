#pragma once

#include "core/LatestRun.h"
#include "model/Transaction.h"
#include "stores/WidgetFeed.h"
#include "system/WidgetData.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QTimeZone>

#include <optional>

// Builds the widget's month summary from the whole ledger and keeps it under "widgetData"
// in the settings suite "group.net.quenmoor.tillwise". Goal-linked money, transfers and
// savings count nowhere; the month shown is now's when it has counted data, else the
// latest counted transaction's. The pure functions run on any thread.
class WidgetDataProvider
{
public:
    static constexpr const char *appGroupIdentifier = "group.net.quenmoor.tillwise";
    static constexpr const char *storageKey = "widgetData";

    static WidgetData build(const QList<Transaction> &transactions, const QDateTime &now, const QTimeZone &calendar);
    static QDateTime displayMonth(const QList<Transaction> &transactions, const QDateTime &now,
                                  const QTimeZone &calendar);
    // Days after today to the end of now's month (14th of 31 → 17); 0 when `month` is
    // another month.
    static int daysRemaining(const QTimeZone &calendar, const QDateTime &month, const QDateTime &now);
    // One row per category, unsorted.
    static QList<CategoryAmount> topCategories(const QHash<TransactionCategory, QList<Transaction>> &spending);

    // GUI thread (the suite is a settings store). False when the suite cannot be written.
    static bool save(const WidgetData &data);
    static std::optional<WidgetData> load();

    WidgetDataProvider() = delete;
};

// The store's widget feed: each update builds in the thread pool and is saved on the GUI
// thread, then the widgets are asked to reload. An update that a newer one overtook is
// dropped, so an older ledger never replaces a newer snapshot. GUI thread.
class WidgetDataFeed final : public WidgetFeed
{
public:
    void update(const QList<Transaction> &transactions) override;
    // The number of the latest update started.
    quint64 generation() const { return m_runs.generation(); }

private:
    LatestRun m_runs;
};
