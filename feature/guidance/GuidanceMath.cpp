#include "guidance/GuidanceMath.h"

#include "analysis/SpendingAlertsService.h"
#include "core/CalendarDates.h"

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
    const std::optional<qint64> value = percent(numerator, denominator, mode);
    if (!value)
        return 0;
    return int(std::clamp<qint64>(*value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int monthKey(const QDate &date)
{
    return date.isValid() ? date.year() * 12 + (date.month() - 1) : 0;
}

QDate monthOfKey(int key)
{
    const int year = key >= 0 ? key / 12 : (key - 11) / 12;
    return QDate(year, key - year * 12 + 1, 1);
}

LedgerMonths::LedgerMonths(const QList<Transaction> &transactions, const QTimeZone &zone)
    : m_transactions(transactions), m_zone(zone)
{
    m_days.reserve(transactions.size());
    for (qsizetype i = 0; i < transactions.size(); ++i) {
        const QDate day = CalendarDates::localDate(transactions.at(i).date(), zone);
        m_days.append(day);
        if (day.isValid())
            m_months[monthKey(day)].append(i);
    }
}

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
    const auto found = m_months.constFind(monthKey);
    if (found == m_months.cend())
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
    Decimal total;
    for (qsizetype index : m_months.value(monthKey)) {
        const Transaction &t = m_transactions.at(index);
        if (t.countsAsIncome())
            total += t.amount();
    }
    return total;
}

Decimal LedgerMonths::spending(int monthKey) const
{
    Decimal total;
    for (qsizetype index : m_months.value(monthKey)) {
        const Transaction &t = m_transactions.at(index);
        if (t.countsAsSpending())
            total += t.absoluteAmount();
    }
    return total;
}

QHash<TransactionCategory, Decimal> LedgerMonths::categorySpending(int monthKey) const
{
    QHash<TransactionCategory, Decimal> result;
    for (qsizetype index : m_months.value(monthKey)) {
        const Transaction &t = m_transactions.at(index);
        if (SpendingAlertsService::countsTowardCategorySpending(t))
            result[*t.category()] += t.absoluteAmount();
    }
    return result;
}

} // namespace guidance
