#include "import/StatementDays.h"

#include "import/ReaderText.h"

#include <limits>

std::optional<QDateTime> StatementDays::midnight(int year, int month, int day)
{
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    const qint64 asked = (qint64(year) - std::numeric_limits<int>::min()) * 512 + month * 32 + day;
    if (asked == m_lastAsked)
        return m_lastAnswer;
    auto known = m_asked.find(asked);
    if (known == m_asked.end())
        known = m_asked.insert(asked, dayMidnight(year, month, day));
    m_lastAsked = asked;
    m_lastAnswer = *known;
    return m_lastAnswer;
}

std::optional<QDateTime> StatementDays::dayMidnight(int year, int month, int day)
{
    const QDate first(year, month, 1);
    if (!first.isValid())
        return std::nullopt;
    const QDate date(year, month, std::min(day, first.daysInMonth()));
    const qint64 key = date.toJulianDay();
    const auto found = m_days.constFind(key);
    if (found != m_days.constEnd())
        return *found;
    std::optional<QDateTime> value = localMidnight(date.year(), date.month(), date.day());
    if (value)
        m_days.insert(key, *value);
    return value;
}

bool StatementDays::pastMonthEnd(int year, int month, int day)
{
    if (month < 1 || month > 12 || day < 29 || day > 31)
        return false;
    const QDate first(year, month, 1);
    return first.isValid() && day > first.daysInMonth();
}
