/*
 * Works out how much of a month's income to set aside and packs the figures, an income source and
 * a goal into one value. The shorter suggestion() adds the process's zone and hands over to the
 * longer one, which leaves early with nullopt when there is no income, the amount is too small or
 * goal deposits already cover it. Only after those checks are incomeSource() and topGoal() asked,
 * so they cannot suppress a suggestion; they can only leave its names empty. No state is kept
 * between calls.
 */
#include "guidance/PayYourselfFirstService.h"

#include "analysis/RecurringTransactionDetector.h"
#include "core/CalendarDates.h"
#include "guidance/GuidanceMath.h"

#include <limits>

PayYourselfFirstSuggestion::PayYourselfFirstSuggestion(QUuid id, Decimal suggestedAmount, int suggestedPercentage,
                                                       Decimal totalMonthlyIncome,
                                                       std::optional<int> currentSavingsRate,
                                                       Decimal alreadySavedThisMonth,
                                                       std::optional<QString> incomeSourceName,
                                                       bool isRecurringIncome, std::optional<QString> topGoalName,
                                                       std::optional<QUuid> topGoalId, QDateTime currentMonth)
    : m_id(id), m_suggestedAmount(suggestedAmount), m_suggestedPercentage(suggestedPercentage),
      m_totalMonthlyIncome(totalMonthlyIncome), m_currentSavingsRate(currentSavingsRate),
      m_alreadySavedThisMonth(alreadySavedThisMonth), m_incomeSourceName(std::move(incomeSourceName)),
      m_isRecurringIncome(isRecurringIncome), m_topGoalName(std::move(topGoalName)), m_topGoalId(topGoalId),
      m_currentMonth(std::move(currentMonth))
{
}

Decimal PayYourselfFirstSuggestion::remainingAmount() const
{
    const Decimal remaining = m_suggestedAmount - m_alreadySavedThisMonth;
    // A value can hold more savings than it suggests: 300 suggested and 320 saved gives zero here,
    // not -20.
    return remaining.isNegative() ? Decimal() : remaining;
}

bool PayYourselfFirstSuggestion::isPartiallySaved() const
{
    // Strict at both ends, so this and isComplete() are never true together, and nothing saved
    // counts as neither partial nor begun.
    return m_alreadySavedThisMonth.signum() > 0 && m_alreadySavedThisMonth < m_suggestedAmount;
}

bool PayYourselfFirstSuggestion::isComplete() const
{
    // False for a value fresh from suggestion(), which returns nullopt once the deposits reach the
    // amount.
    return m_alreadySavedThisMonth >= m_suggestedAmount;
}

std::optional<PayYourselfFirstSuggestion> PayYourselfFirstService::suggestion(const QList<Transaction> &transactions,
                                                                              const QList<SavingsGoal> &goals,
                                                                              const QDateTime &referenceDate)
{
    return suggestion(transactions, goals, referenceDate, CalendarDates::current());
}

std::optional<PayYourselfFirstSuggestion> PayYourselfFirstService::suggestion(const QList<Transaction> &transactions,
                                                                              const QList<SavingsGoal> &goals,
                                                                              const QDateTime &referenceDate,
                                                                              const QTimeZone &calendar)
{
    const guidance::LedgerMonths months(transactions, calendar);
    // The key comes from the same LedgerMonths, and so the same zone, as the sums below; near
    // midnight on the first, another zone could pick a different month.
    const int month = months.keyOf(referenceDate);
    const Decimal income = months.income(month);
    if (income.signum() <= 0)
        return std::nullopt;
    const std::optional<int> rate = savingsRate(income, months.spending(month));
    // The tier follows the rounded whole percent. Income 3000 and spending 2700 give rate 10,
    // hence 10 % and 300; an exact rate of 4.6 rounds to 5 and already takes the 10 % tier.
    const int percentage = *rate < 5 ? 5 : (*rate < 20 ? 10 : 15);
    // To a multiple of 5 in decimal, halves away from zero: 22.5 is 4.5 fives, so 25.
    const Decimal fives = (income * Decimal(percentage)).dividedBy(Decimal(100) * roundingStep()).value_or(Decimal());
    const Decimal amount = fives.rounded(0, RoundingMode::halfAwayFromZero) * roundingStep();
    // Tested after rounding: 22.5 has become 25 and passes, while 22.4 has become 20 and yields
    // nothing.
    if (amount < minimumSuggestion())
        return std::nullopt;
    Decimal saved;
    // The indexes are positions in the list the months were built from, so they must be read from
    // that same list.
    for (qsizetype index : months.indexes(month)) {
        const Transaction &t = transactions.at(index);
        // Linked entries of zero or less are skipped, not subtracted, so money leaving a goal does
        // not lower the saved figure.
        if (t.linkedGoalId() && t.amount().signum() > 0)
            saved += t.amount();
    }
    if (saved >= amount)
        return std::nullopt;
    const auto [sourceName, recurring] = incomeSource(transactions, referenceDate, calendar);
    const auto [goalName, goalId] = topGoal(goals);
    return PayYourselfFirstSuggestion(QUuid::createUuid(), amount, percentage, income, rate, saved, sourceName,
                                      recurring, goalName, goalId, CalendarDates::startOfMonth(referenceDate, calendar));
}

std::optional<int> PayYourselfFirstService::savingsRate(const Decimal &income, const Decimal &spending)
{
    if (income.signum() <= 0)
        return std::nullopt;
    // Spending above income gives a negative rate: 1000 against 1200 is -20.
    const std::optional<qint64> rate = guidance::percent(income - spending, income, RoundingMode::halfAwayFromZero);
    // The range is checked while the value is still 64 bits wide, because the cast below would
    // otherwise change it silently.
    if (!rate || *rate < std::numeric_limits<int>::min() || *rate > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*rate);
}

std::pair<std::optional<QString>, bool> PayYourselfFirstService::incomeSource(const QList<Transaction> &transactions,
                                                                              const QDateTime &referenceDate,
                                                                              const QTimeZone &calendar)
{
    const RecurringTransactionDetector detector(RecurringTransactionDetector::Configuration{3, 0.6, 2.0});
    const RecurringTransaction *best = nullptr;
    // Kept in a named list because best points into it until the return.
    const QList<RecurringTransaction> series = detector.detect(transactions, referenceDate, calendar);
    for (const RecurringTransaction &s : series) {
        // A positive average marks incoming money. The strict comparison keeps the first of equal
        // series.
        if (s.averageAmount().signum() > 0 && (!best || s.averageAmount() > best->averageAmount()))
            best = &s;
    }
    if (best)
        return {best->counterpartyKey(), true};

    // Without a recurring income only the reference month counts, with each date turned into a
    // local day in the given zone before its month is compared.
    const Transaction *largest = nullptr;
    const int month = guidance::monthKey(CalendarDates::localDate(referenceDate, calendar));
    for (const Transaction &t : transactions) {
        if (!t.countsAsIncome() || guidance::monthKey(CalendarDates::localDate(t.date(), calendar)) != month)
            continue;
        if (!largest || t.amount() > largest->amount())
            largest = &t;
    }
    if (!largest)
        return {std::nullopt, false};
    // An empty counterparty still names the source.
    return {largest->counterparty().has_value() ? *largest->counterparty() : largest->description(), false};
}

std::pair<std::optional<QString>, std::optional<QUuid>> PayYourselfFirstService::topGoal(const QList<SavingsGoal> &goals)
{
    const SavingsGoal *byDeadline = nullptr;
    const SavingsGoal *byProgress = nullptr;
    for (const SavingsGoal &goal : goals) {
        if (goal.isCompleted || goal.isArchived)
            continue;
        // Deadlines are compared only with each other, not with today. Goals without one cannot
        // win here but still compete on progress below.
        if (goal.deadline && (!byDeadline || *goal.deadline < *byDeadline->deadline))
            byDeadline = &goal;
        if (!byProgress || goal.progressRatio() > byProgress->progressRatio())
            byProgress = &goal;
    }
    // One open goal with a deadline beats any progress: 10 % done with a deadline wins over 90 %
    // done without.
    const SavingsGoal *winner = byDeadline ? byDeadline : byProgress;
    if (!winner)
        return {std::nullopt, std::nullopt};
    return {winner->name, winner->id()};
}
