/*
 * Finds the category whose spending this month lies furthest below its recent average and returns
 * that one nudge, or nothing. The average covers those of the three preceding months that have
 * category spending, and at least two are required.
 */
#include "guidance/SavingsNudgeService.h"

#include "core/CalendarDates.h"
#include "guidance/GuidanceMath.h"

SavingsNudge::SavingsNudge(QUuid id, TransactionCategory category, Decimal savedAmount, Decimal currentAmount,
                           Decimal averageAmount, QDateTime currentMonth)
    : m_id(id), m_category(category), m_savedAmount(std::move(savedAmount)), m_currentAmount(std::move(currentAmount)),
      m_averageAmount(std::move(averageAmount)), m_currentMonth(std::move(currentMonth))
{
}

std::optional<SavingsNudge> SavingsNudgeService::nudges(const QList<Transaction> &transactions,
                                                        const QDateTime &referenceDate)
{
    return nudges(transactions, referenceDate, CalendarDates::current());
}

std::optional<SavingsNudge> SavingsNudgeService::nudges(const QList<Transaction> &transactions,
                                                        const QDateTime &referenceDate, const QTimeZone &calendar)
{
    const guidance::LedgerMonths months(transactions, calendar);
    const QDateTime monthStart = CalendarDates::startOfMonth(referenceDate, calendar);
    const int month = months.keyOf(monthStart);
    const QHash<TransactionCategory, Decimal> current = months.categorySpending(month);
    QHash<TransactionCategory, Decimal> totals;
    int monthsWithData = 0;
    for (int k = 1; k <= 3; ++k) {
        const QHash<TransactionCategory, Decimal> previous = months.categorySpending(month - k);
        // An empty month is left out of the divisor: 300, nothing and 100 average to 200, not 133.
        if (previous.isEmpty())
            continue;
        ++monthsWithData;
        for (auto it = previous.cbegin(); it != previous.cend(); ++it)
            totals[it.key()] += it.value();
    }
    if (monthsWithData < 2)
        return std::nullopt;

    std::optional<SavingsNudge> nudge;
    Decimal best;
    for (TransactionCategory category : guidance::categoriesInOrder(totals)) {
        // Divides by all counted months, even those in which this category had no spending.
        const Decimal average = totals.value(category) / Decimal(monthsWithData);
        const Decimal spent = current.value(category);
        const Decimal saving = average - spent;
        // The minimum applies to the exact saving, before rounding.
        if (saving < minimumSaving())
            continue;
        const Decimal rounded = saving.rounded(0, RoundingMode::halfUp);
        // Compares whole amounts, so 40.2 and 40.4 tie at 40 and the earlier category stays.
        if (rounded > best) {
            best = rounded;
            nudge = SavingsNudge(QUuid::createUuid(), category, rounded, spent, average, monthStart);
        }
    }
    return nudge;
}
