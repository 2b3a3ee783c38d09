/*
 * Reduces the ledger to one month's summary, stores it as JSON in the shared settings suite and
 * tells the widgets to reload. build first picks the month, then sums the transactions in it,
 * ranks the categories and fills in the days and the month name. WidgetDataFeed runs build as a
 * background task and leaves saving and the reload to the completion step.
 */
#include "system/WidgetDataProvider.h"

#include "core/CalendarDates.h"
#include "core/Clock.h"
#include "core/SettingsStore.h"
#include "localization/L10n.h"
#include "platform/WidgetCenter.h"

#include <algorithm>

namespace {

bool countsAsIncome(const Transaction &t)
{
    return t.countsAsIncome();
}

bool countsAsExpense(const Transaction &t)
{
    return t.countsAsSpending();
}

bool counts(const Transaction &t)
{
    return countsAsIncome(t) || countsAsExpense(t);
}

} // namespace

QDateTime WidgetDataProvider::displayMonth(const QList<Transaction> &transactions, const QDateTime &now,
                                           const QTimeZone &calendar)
{
    std::optional<QDateTime> latest;
    for (const Transaction &t : transactions) {
        if (!counts(t))
            continue;
        // One counted transaction in now's month settles it, so the search can stop. With counted
        // ones only in January and February and now in March, the loop runs to the end and yields
        // February.
        if (CalendarDates::isSameMonth(t.date(), now, calendar))
            return now;
        if (!latest || t.date() > *latest)
            latest = t.date();
    }
    // With nothing counted the summary is an empty one for the current month.
    return latest.value_or(now);
}

int WidgetDataProvider::daysRemaining(const QTimeZone &calendar, const QDateTime &month, const QDateTime &now)
{
    if (!CalendarDates::isSameMonth(month, now, calendar))
        return 0;
    return CalendarDates::daysInMonth(now, calendar) - CalendarDates::localDate(now, calendar).day();
}

QList<CategoryAmount> WidgetDataProvider::topCategories(const QHash<TransactionCategory, QList<Transaction>> &spending)
{
    QList<CategoryAmount> rows;
    for (auto it = spending.cbegin(); it != spending.cend(); ++it) {
        Decimal sum;
        for (const Transaction &t : it.value())
            sum = sum + t.amount();
        // The sign is dropped after summing, not per transaction: -30 and -20 give 50, while
        // amounts of opposite sign would offset each other.
        rows.append({L10n::categoryName(rawValue(it.key())), iconName(it.key()), sum.abs()});
    }
    return rows;
}

WidgetData WidgetDataProvider::build(const QList<Transaction> &transactions, const QDateTime &now,
                                     const QTimeZone &calendar)
{
    // Must come before the loop, which keeps only transactions of this month. Every month test
    // uses the same time zone, so they agree on where a month begins.
    const QDateTime month = displayMonth(transactions, now, calendar);
    WidgetData data;
    QHash<TransactionCategory, QList<Transaction>> spending;
    for (const Transaction &t : transactions) {
        if (!CalendarDates::isSameMonth(t.date(), month, calendar))
            continue;
        // Income is tested first, so a transaction is added to one total at most.
        if (countsAsIncome(t)) {
            data.currentMonthIncome = data.currentMonthIncome + t.amount();
        } else if (countsAsExpense(t)) {
            data.currentMonthExpenses = data.currentMonthExpenses + t.amount();
            // Spending without a category is in the month's expenses but in no category row, so
            // the rows may add up to less.
            if (const auto category = t.category())
                spending[*category].append(t);
        }
    }
    QList<CategoryAmount> rows = topCategories(spending);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const CategoryAmount &a, const CategoryAmount &b) { return a.amount > b.amount; });
    // Fewer than four rows are all kept; mid stops at the end of the list.
    data.topCategories = rows.mid(0, 4);
    data.daysRemaining = daysRemaining(calendar, month, now);
    // Converted to the calendar's zone before taking the date: 1 March 00:30 at UTC+1 is still 28
    // February in UTC and would name the wrong month.
    data.monthName = L10n::activeLocale().toString(month.toTimeZone(calendar).date(), QStringLiteral("MMMM"));
    data.lastUpdated = now;
    return data;
}

bool WidgetDataProvider::save(const WidgetData &data)
{
    SettingsStore *suite = SettingsStore::suite(QString::fromLatin1(appGroupIdentifier));
    return suite && suite->setValue(QString::fromLatin1(storageKey), data.toJson());
}

std::optional<WidgetData> WidgetDataProvider::load()
{
    SettingsStore *suite = SettingsStore::suite(QString::fromLatin1(appGroupIdentifier));
    if (!suite)
        return std::nullopt;
    const std::optional<QByteArray> bytes = suite->data(QString::fromLatin1(storageKey));
    if (!bytes)
        return std::nullopt;
    // Stored bytes that do not parse give the same answer as no stored bytes.
    return WidgetData::fromJson(*bytes);
}

void WidgetDataFeed::update(const QList<Transaction> &transactions)
{
    // Time and zone are read here and captured by value with the transactions, so the background
    // build works on fixed inputs.
    const QDateTime now = Clock::now();
    const QTimeZone calendar = CalendarDates::current();
    m_runs.start(
        &m_runs, [transactions, now, calendar] { return WidgetDataProvider::build(transactions, now, calendar); },
        [](const WidgetData &data) {
            (void)WidgetDataProvider::save(data);
            // Comes after the save, so that widgets reloading now find the new snapshot.
            WidgetCenter::shared().reloadAllTimelines();
        });
}
