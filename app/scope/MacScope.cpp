/*
 * Keeps the selection that decides which transactions are shown: entity, account, month, search
 * text and filters. The setters pass through assign, which emits the field's own signal at once
 * and queues a single filterChanged for a run of changes. The entity is also written to the
 * settings, from which the constructor restores it. The reconcile and snap methods fit the
 * selection to the data that exists, and transactionScope packs it for filtering. Changes belong
 * on the GUI thread.
 */
#include "scope/MacScope.h"

#include "core/CalendarDates.h"
#include "core/Clock.h"
#include "core/SettingsStore.h"
#include "core/UuidText.h"
#include "localization/IcuFormat.h"
#include "localization/L10n.h"
#include "scope/LaunchArguments.h"
#include "stores/FinancialEntityStore.h"

#include <QMetaObject>
#include <QRegularExpression>
#include <QThread>
#include <QTimeZone>

#include <algorithm>

namespace {

// Four-digit year, month and day, nothing around them.
std::optional<QDateTime> parseLocalDay(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    // The pattern checks only the form; the calendar is checked here. "2023-02-30" matches the
    // pattern but is no real day and is refused.
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (!day.isValid())
        return std::nullopt;
    return day.startOfDay();
}

// Two invalid dates count as the same value, so setting an invalid date over another announces no
// change.
bool sameValue(const QDateTime &a, const QDateTime &b)
{
    return a.isValid() == b.isValid() && (!a.isValid() || a == b);
}

template<typename T>
bool sameValue(const T &a, const T &b)
{
    return a == b;
}

// Unwraps the optional so that the rule for invalid dates above holds for the start and end dates
// too.
template<>
bool sameValue(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || sameValue(*a, *b);
}

} // namespace

MacScope::MacScope(const QDateTime &month, SettingsStore &settings, const QStringList &launchArguments, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_month(startOfMonth(month))
{
    const std::optional<QString> stored = m_settings.string(QLatin1String(lastEntityIdKey));
    // With no usable stored id the scope starts without an entity, and the setter then also
    // removes the stored key.
    setEntityId(stored ? parseUuid(*stored) : std::nullopt);
    if (LaunchArguments::isScreenshotDemo(launchArguments))
        applyDemoDateRange(launchArguments);
    // Nothing has watched the scope yet.
    m_filterChangePending = false;
}

MacScope::MacScope(const QDateTime &month, QObject *parent)
    : MacScope(month, SettingsStore::standard(), QCoreApplication::arguments(), parent)
{
}

void MacScope::applyDemoDateRange(const QStringList &launchArguments)
{
    const std::optional<QString> value = LaunchArguments::valueAfter(launchArguments, QLatin1String(dateRangeArgument));
    if (!value)
        return;
    // Empty pieces are dropped before counting: "a,,b" still gives two pieces, while "a," gives
    // one and is ignored.
    const QStringList pieces = value->split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (pieces.size() != 2)
        return;
    const std::optional<QDateTime> start = parseLocalDay(pieces.at(0));
    const std::optional<QDateTime> end = parseLocalDay(pieces.at(1));
    // Both days must be readable before either is set, so a half-wrong argument leaves no
    // half-open range.
    if (!start || !end)
        return;
    setStartDate(start);
    setEndDate(end);
}

// The common path of the setters: returns true and emits only when the value really changed.
template<typename T>
bool MacScope::assign(T &field, const T &value, void (MacScope::*signal)())
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "MacScope", "used off the GUI thread");
    if (sameValue(field, value)) {
        // Equal dates may still differ in their zone, as dates compare by instant, so the new
        // value is stored even though nothing is announced.
        field = value;
        return false;
    }
    // Stored before the signal goes out, so that slots reading the scope see the new value.
    field = value;
    Q_EMIT(this->*signal)();
    scheduleFilterChanged();
    return true;
}

void MacScope::scheduleFilterChanged()
{
    if (m_filterChangePending)
        return;
    // Set before the call is queued, so further changes made before it runs add no second one.
    m_filterChangePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The constructor clears the flag after its own changes, and the call they queued then
            // ends here without a signal. If a real change comes first, it queues a second call;
            // the first to run emits and the other finds the flag cleared.
            if (!m_filterChangePending)
                return;
            m_filterChangePending = false;
            Q_EMIT filterChanged();
        },
        Qt::QueuedConnection);
}

void MacScope::setEntityId(const std::optional<QUuid> &id)
{
    assign(m_entityId, id, &MacScope::entityIdChanged);
    // Runs even when the id is unchanged, and writes the field rather than the argument, so if a
    // slot picked another entity during the signal, that later choice is what stays stored.
    persistEntityId();
}

void MacScope::persistEntityId()
{
    if (m_entityId)
        m_settings.setString(QLatin1String(lastEntityIdKey), uuidText(*m_entityId));
    else
        m_settings.remove(QLatin1String(lastEntityIdKey));
}

void MacScope::setAccountId(const std::optional<QUuid> &id) { assign(m_accountId, id, &MacScope::accountIdChanged); }
// Stores the date as given and does not move it to the start of the month; callers that need that
// use startOfMonth first.
void MacScope::setMonth(const QDateTime &month) { assign(m_month, month, &MacScope::monthChanged); }
void MacScope::setSearchText(const QString &text) { assign(m_searchText, text, &MacScope::searchTextChanged); }
void MacScope::setUncategorizedOnly(bool on) { assign(m_uncategorizedOnly, on, &MacScope::uncategorizedOnlyChanged); }
void MacScope::setDirection(TransactionScope::Direction direction)
{
    assign(m_direction, direction, &MacScope::directionChanged);
}
void MacScope::setMinAmount(const std::optional<Decimal> &amount) { assign(m_minAmount, amount, &MacScope::minAmountChanged); }
void MacScope::setMaxAmount(const std::optional<Decimal> &amount) { assign(m_maxAmount, amount, &MacScope::maxAmountChanged); }
void MacScope::setStartDate(const std::optional<QDateTime> &date) { assign(m_startDate, date, &MacScope::startDateChanged); }
void MacScope::setEndDate(const std::optional<QDateTime> &date) { assign(m_endDate, date, &MacScope::endDateChanged); }

QDateTime MacScope::startOfMonth(const QDateTime &date)
{
    const QDate day = date.toLocalTime().date();
    const QDate first(day.year(), day.month(), 1);
    const QDateTime start = first.startOfDay();
    // An invalid date has no first day to build, so it comes back unchanged.
    return start.isValid() ? start : date;
}

QString MacScope::monthLabel() const
{
    return IcuFormat::date(m_month, u"MMMMy", L10n::activeLocale());
}

QString MacScope::periodLabel() const
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "MacScope", "used off the GUI thread");
    // A date range goes before a search, and a search before the month. A range open on one side
    // shows an ellipsis there.
    if (m_startDate || m_endDate) {
        const QString ellipsis(QChar(0x2026));
        const QString start = m_startDate ? macShortDate(*m_startDate) : ellipsis;
        const QString end = m_endDate ? macShortDate(*m_endDate) : ellipsis;
        return start + QStringLiteral(" \u2013 ") + end;
    }
    if (isSearching())
        return L10n::mac_search_results();
    return monthLabel();
}

bool MacScope::isSearching() const
{
    return !m_searchText.trimmed().isEmpty();
}

bool MacScope::showsCurrentMonth() const
{
    const QDate today = Clock::now().toLocalTime().date();
    const QDate month = m_month.toLocalTime().date();
    return today.year() == month.year() && today.month() == month.month();
}

// The current month gives the present moment; any other gives its last second. For March that is
// the start of 1 April less one second, so 31 March 23:59:59.
QDateTime MacScope::referenceDate() const
{
    const QDateTime now = Clock::now();
    if (showsCurrentMonth())
        return now;
    const QDate month = m_month.toLocalTime().date();
    const QDate next = QDate(month.year(), month.month(), 1).addMonths(1);
    const QDateTime end = next.startOfDay();
    return (end.isValid() ? end : m_month).addSecs(-1);
}

SelectionPeriod MacScope::selectionPeriod() const
{
    return SelectionPeriod{m_startDate, m_endDate, m_month};
}

TransactionScope MacScope::transactionScope() const
{
    return TransactionScope(m_accountId, m_month, m_searchText, m_uncategorizedOnly, /*searchesAllMonths=*/true,
                            m_direction, m_minAmount, m_maxAmount, m_startDate, m_endDate);
}

// The entity is settled before the account, because the accounts are asked for with the entity
// that is selected by then.
void MacScope::reconcile(FinancialEntityStore &entities,
                         const std::function<std::optional<QSet<QUuid>>(const std::optional<QUuid> &)> &accountIdsIn)
{
    // Tried in order: no entity in legacy mode, the present one if it is known or is the
    // unassigned one, the default, then the first in the list, or none if the list is empty.
    if (entities.isLegacyMode()) {
        setEntityId(std::nullopt);
    } else if (m_entityId && (entities.entity(m_entityId) || *m_entityId == FinancialEntityStore::unassignedID())) {
        // Still valid: archived entities stay selected.
    } else if (const std::optional<QUuid> fallback = entities.defaultEntityId()) {
        setEntityId(fallback);
    } else {
        const auto active = entities.entities();
        setEntityId(active.isEmpty() ? std::nullopt : std::optional<QUuid>(active.first()->id()));
    }

    if (m_accountId) {
        const std::optional<QSet<QUuid>> accounts = accountIdsIn(m_entityId);
        // No set at all means the accounts cannot be judged, and the selected account stays; only
        // a set without it clears the selection.
        if (accounts && !accounts->contains(*m_accountId))
            setAccountId(std::nullopt);
    }
}

void MacScope::snapToLatestMonth(const QList<Transaction> &transactions)
{
    if (transactions.isEmpty())
        return;
    const auto latest = std::max_element(transactions.cbegin(), transactions.cend(),
                                         [](const Transaction &a, const Transaction &b) { return a.date() < b.date(); });
    snapToMonthOf(latest->date());
}

void MacScope::snapToLatestMonthOfNewestFirst(const QList<Transaction> &newestFirst)
{
    // An undated row may stand anywhere; the dated ones run newest first.
    for (const Transaction &row : newestFirst) {
        // The first valid date is the latest one, so the scan can stop here; this holds only if
        // the caller's list really runs newest first.
        if (row.date().isValid()) {
            snapToMonthOf(row.date());
            return;
        }
    }
    snapToLatestMonth(newestFirst);
}

void MacScope::snapToMonthOf(const QDateTime &latest)
{
    const QDate latestDay = latest.toLocalTime().date();
    const QDate selected = m_month.toLocalTime().date();
    // Numbers the months in one unbroken run, so years need no separate comparison: December 2024
    // is 24300 and January 2025 is 24301.
    const int latestIndex = latestDay.year() * 12 + latestDay.month();
    const int selectedIndex = selected.year() * 12 + selected.month();
    // Moves only backwards: a selected month at or before the latest transaction's month is left
    // alone.
    if (latestIndex < selectedIndex)
        setMonth(startOfMonth(latest));
}

void MacScope::stepMonth(int months)
{
    const QDateTime local = m_month.toLocalTime();
    const QDate moved = local.date().addMonths(months);
    if (!moved.isValid()) {
        // Past the range of dates the month stays; assigning it to itself emits nothing.
        setMonth(m_month);
        return;
    }
    // A month that starts the day (the scope's own months) moves to the first instant of
    // the new day, even where that day starts late because of a clock change.
    QDateTime result = local == local.date().startOfDay() ? moved.startOfDay() : QDateTime(moved, local.time());
    // The old time of day may not exist on the new day because of a clock change; the day's first
    // instant is used instead.
    if (!result.isValid())
        result = moved.startOfDay();
    setMonth(result.isValid() ? result : m_month);
}

// Entity, account and month are kept. Each changed field emits its own signal, but the queued
// filterChanged comes once for all of them.
void MacScope::clearFilters()
{
    setSearchText(QString());
    setDirection(TransactionScope::Direction::all);
    setMinAmount(std::nullopt);
    setMaxAmount(std::nullopt);
    setStartDate(std::nullopt);
    setEndDate(std::nullopt);
    setUncategorizedOnly(false);
}

QList<Transaction> MacScope::previousMonthTransactions(const QList<Transaction> &transactions) const
{
    // One zone serves both the month shift and the filtering, so the edges of the month agree.
    const QTimeZone calendar = QTimeZone::systemTimeZone();
    return transactionScope().clearingFilters().shiftingMonth(1, calendar).filter(transactions, calendar, {});
}

QString macShortDate(const QDateTime &date)
{
    // The zone once per TZ, not looked up from the system files for every cell.
    return macShortDate(date, L10n::activeLocale(), CalendarDates::current());
}

// Takes language and zone from the caller, so that a table drawing many cells can pass the ones it
// already holds.
QString macShortDate(const QDateTime &date, const QLocale &language, const QTimeZone &calendar)
{
    return IcuFormat::date(date, u"dMMMy", language, calendar);
}

QString macPercent(double ratio)
{
    return IcuFormat::percent(ratio, L10n::activeLocale());
}
