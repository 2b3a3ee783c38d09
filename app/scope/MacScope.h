#pragma once

#include "analysis/SelectionPeriod.h"
#include "core/Decimal.h"
#include "model/Transaction.h"
#include "model/TransactionScope.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUuid>

#include <functional>
#include <optional>

class FinancialEntityStore;
class SettingsStore;

// The window's selection of transactions: identifiers only, so it stays valid across
// reloads of the store.
using MacSelection = QSet<QUuid>;

// What one main window is looking at: entity, account, month and the filters. One per
// window, shared by reference with every section. GUI thread only.
//
// Each field's signal fires only when an assignment changes the value; after any change
// of a field, filterChanged() follows once, queued, however many fields changed in the
// meantime. Days and months are those of the local time zone.
class MacScope : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *lastEntityIdKey = "scope.lastEntityId";
    static constexpr const char *dateRangeArgument = "-ScreenshotDateRange";

    // Starts on the month of `month`, with the entity remembered in `settings` (a stored
    // text that is no UUID is removed) and, in the screenshot demonstration only, the
    // date range that the launch arguments give.
    explicit MacScope(const QDateTime &month, SettingsStore &settings,
                      const QStringList &launchArguments = QCoreApplication::arguments(), QObject *parent = nullptr);
    // Over the standard settings.
    explicit MacScope(const QDateTime &month, QObject *parent = nullptr);

    std::optional<QUuid> entityId() const { return m_entityId; }
    std::optional<QUuid> accountId() const { return m_accountId; }
    QDateTime month() const { return m_month; }
    QString searchText() const { return m_searchText; }
    bool uncategorizedOnly() const { return m_uncategorizedOnly; }
    TransactionScope::Direction direction() const { return m_direction; }
    std::optional<Decimal> minAmount() const { return m_minAmount; }
    std::optional<Decimal> maxAmount() const { return m_maxAmount; }
    std::optional<QDateTime> startDate() const { return m_startDate; }
    std::optional<QDateTime> endDate() const { return m_endDate; }

    // Every assignment, changed or not, rewrites lastEntityIdKey (removed for none).
    void setEntityId(const std::optional<QUuid> &id);
    void setAccountId(const std::optional<QUuid> &id);
    void setMonth(const QDateTime &month);
    void setSearchText(const QString &text);
    void setUncategorizedOnly(bool on);
    void setDirection(TransactionScope::Direction direction);
    void setMinAmount(const std::optional<Decimal> &amount);
    void setMaxAmount(const std::optional<Decimal> &amount);
    void setStartDate(const std::optional<QDateTime> &date);
    void setEndDate(const std::optional<QDateTime> &date);

    // The month as wide month name and year, in the texts' language.
    QString monthLabel() const;
    // The custom range ("1 Jan 2025 – 31 Mar 2025", "…" for an open side), else the
    // search-results text while searching, else monthLabel().
    QString periodLabel() const;
    // The search text is not blank.
    bool isSearching() const;
    // Now for the current month, else the last second of the month.
    QDateTime referenceDate() const;
    // The month with the custom range, for the period's titles.
    SelectionPeriod selectionPeriod() const;
    // The filter value of the fields (a search looks through every month); the entity is
    // not part of it.
    TransactionScope transactionScope() const;

    // Keeps entity and account valid for the stored data: no entity when none exists;
    // an unknown entity (not the unassigned sentinel) becomes the default entity, else
    // the first active one, else none; an account outside the entity's accounts is
    // dropped. `accountIdsIn` gives the account ids of an entity (none for no entity).
    void reconcile(FinancialEntityStore &entities,
                   const std::function<std::optional<QSet<QUuid>>(const std::optional<QUuid> &)> &accountIdsIn);
    // Moves back to the month of the newest transaction when that lies before the month.
    void snapToLatestMonth(const QList<Transaction> &transactions);
    // The same for a list newest first, as TransactionStore hands it out: its first dated
    // row is the newest, so no walk over the rest.
    void snapToLatestMonthOfNewestFirst(const QList<Transaction> &newestFirst);
    // Moves the month by n (negative: back); the filters stay.
    void stepMonth(int months);
    // Whether the month is the current calendar month: the window's steps go no further.
    bool showsCurrentMonth() const;
    // Search, direction, amounts, date range and uncategorised-only back to none.
    void clearFilters();
    // The previous month's transactions (of the account, when one is chosen), no filter.
    QList<Transaction> previousMonthTransactions(const QList<Transaction> &transactions) const;

    // The first instant of the local month of `date`.
    static QDateTime startOfMonth(const QDateTime &date);

Q_SIGNALS:
    void entityIdChanged();
    void accountIdChanged();
    void monthChanged();
    void searchTextChanged();
    void uncategorizedOnlyChanged();
    void directionChanged();
    void minAmountChanged();
    void maxAmountChanged();
    void startDateChanged();
    void endDateChanged();
    // Once after any number of field changes, from the event loop.
    void filterChanged();

private:
    template<typename T>
    bool assign(T &field, const T &value, void (MacScope::*signal)());
    void persistEntityId();
    void scheduleFilterChanged();
    void applyDemoDateRange(const QStringList &launchArguments);

    SettingsStore &m_settings;
    std::optional<QUuid> m_entityId;
    std::optional<QUuid> m_accountId;
    void snapToMonthOf(const QDateTime &latest);
    QDateTime m_month;
    QString m_searchText;
    bool m_uncategorizedOnly = false;
    TransactionScope::Direction m_direction = TransactionScope::Direction::all;
    std::optional<Decimal> m_minAmount;
    std::optional<Decimal> m_maxAmount;
    std::optional<QDateTime> m_startDate;
    std::optional<QDateTime> m_endDate;
    bool m_filterChangePending = false;
};

// A date as day, short month name and year in the texts' language ("17 mrt 2025").
QString macShortDate(const QDateTime &date);
// The same in the given language and calendar zone, for callers that keep both.
QString macShortDate(const QDateTime &date, const QLocale &language, const QTimeZone &calendar);
// A ratio as a whole percentage in the texts' language (0.256 → "26%").
QString macPercent(double ratio);
