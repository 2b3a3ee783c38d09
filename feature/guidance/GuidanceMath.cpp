/*
 * Works out whole percentages and sorts a ledger's transactions into calendar months. A cut stores
 * the local day of each row and the row indexes of each month; LedgerMonths objects over the same
 * list and zone can share one. Totals are filled in later, month by month, under a once flag, so
 * threads may ask the same cut together.
 */
#include "guidance/GuidanceMath.h"

#include "analysis/SpendingAlertsService.h"
#include "core/CalendarDates.h"
#include "model/KeptForList.h"

#include <bit>
#include <limits>

namespace guidance {

std::optional<qint64> percent(const Decimal &numerator, const Decimal &denominator, RoundingMode mode)
{
    const std::optional<Decimal> quotient = (numerator * Decimal(100)).dividedBy(denominator);
    if (!quotient)
        return std::nullopt;
    return quotient->toInt64(mode);
}

int percentInt(const Decimal &numerator, const Decimal &denominator, RoundingMode mode)
{
    // A zero denominator and a result beyond 64 bits both read as 0; the clamp below handles only
    // what lies between the int and the 64-bit range.
    const std::optional<qint64> value = percent(numerator, denominator, mode);
    if (!value)
        return 0;
    return int(std::clamp<qint64>(*value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int monthKey(const QDate &date)
{
    // March 2024 gives 2024 × 12 + 2 = 24290.
    return date.isValid() ? date.year() * 12 + (date.month() - 1) : 0;
}

QDate monthOfKey(int key)
{
    // Division in C++ truncates toward zero, so negative keys are shifted by 11 to round down: −1
    // gives year −1 and month 12. Key 0 gives year 0, which QDate does not have, so the date is
    // invalid.
    const int year = key >= 0 ? key / 12 : (key - 11) / 12;
    return QDate(year, key - year * 12 + 1, 1);
}

namespace {

KeptForList<LedgerMonths::Split, QTimeZone> &keptCuts()
{
    static KeptForList<LedgerMonths::Split, QTimeZone> kept(6);
    return kept;
}

std::shared_ptr<const LedgerMonths::Split> cut(const QList<Transaction> &transactions, const QTimeZone &zone)
{
    auto split = std::make_shared<LedgerMonths::Split>();
    split->days.reserve(transactions.size());
    for (qsizetype i = 0; i < transactions.size(); ++i) {
        const QDate day = CalendarDates::localDate(transactions.at(i).date(), zone);
        // Invalid days are stored too, so that days keeps the same indexes as the list; they just
        // join no month.
        split->days.append(day);
        if (day.isValid())
            split->months[monthKey(day)].append(i);
    }
    // All slots are made before the cut is shared, so totalsOf never changes the map while other
    // threads read it. They are built in place because a once_flag can be neither copied nor
    // moved.
    for (auto it = split->months.cbegin(); it != split->months.cend(); ++it)
        split->totals.try_emplace(it.key());
    return split;
}

std::shared_ptr<const LedgerMonths::Split> keptCut(const QList<Transaction> &transactions, const QTimeZone &zone)
{
    if (transactions.isEmpty())
        return cut(transactions, zone);
    return keptCuts().get(transactions, zone, [&] { return cut(transactions, zone); });
}

} // namespace

void LedgerMonths::forgetKeptCuts()
{
    keptCuts().forget();
}

// The list must be the one the cut was made from, since the stored indexes point into it.
const LedgerMonths::Split::Totals &LedgerMonths::Split::totalsOf(int monthKey,
                                                                 const QList<Transaction> &transactions) const
{
    static const Totals none;
    const auto slot = totals.find(monthKey);
    if (slot == totals.end())
        return none;
    const Month &month = slot->second;
    // Threads asking for the same month wait until one has added it up; other months are not held
    // back.
    std::call_once(month.once, [&] {
        // The month's rows in input order, as the month's own pass added them.
        for (qsizetype index : months.value(monthKey)) {
            const Transaction &t = transactions.at(index);
            if (t.countsAsIncome())
                month.totals.income += t.amount();
            if (t.countsAsSpending()) {
                month.totals.spending += t.absoluteAmount();
                // Day 31 sets bit 30, so each month fits in 32 bits, and several spendings on one
                // day set the same bit.
                month.totals.spendingDays |= quint32(1) << (days.at(index).day() - 1);
            }
            if (SpendingAlertsService::countsTowardCategorySpending(t))
                month.totals.categories[*t.category()] += t.absoluteAmount();
        }
    });
    return month.totals;
}

// Holding the cut by shared pointer keeps it alive here after forgetKeptCuts.
LedgerMonths::LedgerMonths(const QList<Transaction> &transactions, const QTimeZone &zone)
    : m_transactions(transactions), m_zone(zone), m_split(keptCut(transactions, zone))
{
}

// An invalid instant gives key 0, which no month of a cut can have, so income and spending then
// return zero.
int LedgerMonths::keyOf(const QDateTime &instant) const
{
    return monthKey(CalendarDates::localDate(instant, m_zone));
}

QList<qsizetype> LedgerMonths::indexes(const QDateTime &instant) const
{
    const QDate day = CalendarDates::localDate(instant, m_zone);
    return day.isValid() ? indexes(monthKey(day)) : QList<qsizetype>();
}

QList<Transaction> LedgerMonths::transactions(int monthKey) const
{
    QList<Transaction> result;
    const auto found = m_split->months.constFind(monthKey);
    if (found == m_split->months.cend())
        return result;
    result.reserve(found->size());
    for (qsizetype index : *found)
        result.append(m_transactions.at(index));
    return result;
}

QList<Transaction> LedgerMonths::transactions(const QDateTime &instant) const
{
    const QDate day = CalendarDates::localDate(instant, m_zone);
    return day.isValid() ? transactions(monthKey(day)) : QList<Transaction>();
}

Decimal LedgerMonths::income(int monthKey) const
{
    return m_split->totalsOf(monthKey, m_transactions).income;
}

Decimal LedgerMonths::spending(int monthKey) const
{
    return m_split->totalsOf(monthKey, m_transactions).spending;
}

QHash<TransactionCategory, Decimal> LedgerMonths::categorySpending(int monthKey) const
{
    return m_split->totalsOf(monthKey, m_transactions).categories;
}

int LedgerMonths::spendingDayCount(int monthKey) const
{
    return std::popcount(m_split->totalsOf(monthKey, m_transactions).spendingDays);
}

} // namespace guidance
