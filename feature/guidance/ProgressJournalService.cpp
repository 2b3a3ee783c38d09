/*
 * Turns a ledger into monthly journal entries and picks the highlights of each month. The public
 * overloads fill in defaults or build a LedgerMonths from raw transactions; the private ones work
 * on one already built, so journal() builds it once and shares it among its entries. Months travel
 * as integer keys, where key - 1 stands for the calendar month before, and become dates only for
 * callers and day counts. Within an entry the order matters: savings rate, budget counts and top
 * categories come first, because highlights() takes them as input.
 */
#include "guidance/ProgressJournalService.h"

#include "core/CalendarDates.h"
#include "guidance/GuidanceMath.h"

#include <QSet>

#include <algorithm>

using CategoryAmount = MonthlyJournalEntry::CategoryAmount;

namespace {

// The same key gives different instants in different zones, so pass the zone the LedgerMonths was
// built with.
QDateTime monthStart(int key, const QTimeZone &zone)
{
    return CalendarDates::startOfDay(guidance::monthOfKey(key), zone);
}

// The optional details start empty; highlights() then sets just those its kind needs, such as
// percentage alone for a savings-rate change.
JournalHighlight highlight(JournalHighlightType type, QString iconName, bool positive)
{
    return JournalHighlight{QUuid::createUuid(), std::move(type), std::move(iconName), positive,
                            std::nullopt, std::nullopt, std::nullopt, std::nullopt};
}

// The months with transactions before the reference month, newest first.
QList<int> monthKeysBefore(const guidance::LedgerMonths &months, const QDateTime &referenceDate)
{
    // The reference month itself is left out by the strict comparison below, even when the date is
    // its last day.
    const int referenceKey = months.keyOf(referenceDate);
    QList<int> keys;
    for (int key : months.monthKeys()) {
        if (key < referenceKey)
            keys.append(key);
    }
    // Descending order is a rule for journal(): it takes the first maxMonths keys and looks for
    // the month before at index i + 1.
    std::sort(keys.begin(), keys.end(), std::greater<int>());
    return keys;
}

} // namespace

std::optional<MonthlyJournalEntry> ProgressJournalResult::mostRecentEntry() const
{
    // constFirst() needs a non-empty list. The first entry is the most recent because journal()
    // appends newest first.
    if (entries.isEmpty())
        return std::nullopt;
    return entries.constFirst();
}

ProgressJournalResult ProgressJournalService::journal(const QList<Transaction> &transactions,
                                                      const AlertSettingsSnapshot &settings,
                                                      const QList<SavingsGoal> &goals, const QDateTime &referenceDate)
{
    return journal(transactions, settings.limits, goals, referenceDate);
}

ProgressJournalResult ProgressJournalService::journal(const QList<Transaction> &transactions,
                                                      const QHash<TransactionCategory, Decimal> &budgetLimits,
                                                      const QList<SavingsGoal> &goals, const QDateTime &referenceDate)
{
    // Pass a calendar explicitly to keep month boundaries independent of what
    // CalendarDates::current() returns.
    return journal(transactions, budgetLimits, goals, referenceDate, CalendarDates::current());
}

ProgressJournalResult ProgressJournalService::journal(const QList<Transaction> &transactions,
                                                      const QHash<TransactionCategory, Decimal> &budgetLimits,
                                                      const QList<SavingsGoal> &goals, const QDateTime &referenceDate,
                                                      const QTimeZone &calendar)
{
    const guidance::LedgerMonths months(transactions, calendar);
    const QList<int> keys = monthKeysBefore(months, referenceDate);
    ProgressJournalResult result;
    // A ledger that is empty, or starts in the reference month or later, returns no entries and
    // leaves hasEnoughData false.
    if (keys.isEmpty())
        return result;

    // The explicit type is needed because keys.size() is a qsizetype and maxMonths an int, from
    // which std::min can't deduce one type.
    const qsizetype count = std::min<qsizetype>(keys.size(), maxMonths);
    for (qsizetype i = 0; i < count; ++i) {
        // The neighbour test looks at all keys, not just the first count, so a twelfth entry still
        // compares with a thirteenth month. With keys 10, 9, 7, month 10 compares with 9, while 9
        // has no neighbour. This relies on keys running on without a jump at the turn of a year.
        const int key = keys.at(i);
        // Only the calendar month before is a neighbour: a month after a gap (or years
        // after an imported sample) says nothing about change.
        const std::optional<int> previousKey =
            i + 1 < keys.size() && keys.at(i + 1) == key - 1 ? std::optional<int>(key - 1) : std::nullopt;

        MonthlyJournalEntry entry;
        entry.id = QUuid::createUuid();
        entry.month = monthStart(key, calendar);
        entry.totalIncome = months.income(key);
        entry.totalExpenses = months.spending(key);
        // Can be empty, in which case highlights() skips the savings-rate comparison.
        entry.savingsRate = savingsRatePercent(entry.totalIncome, entry.totalExpenses);

        const QHash<TransactionCategory, Decimal> spent = months.categorySpending(key);
        // Runs over the budgets, not the spending, so a category without a limit is counted on
        // neither side. The hash order doesn't matter, as the loop only counts.
        for (auto it = budgetLimits.cbegin(); it != budgetLimits.cend(); ++it) {
            // Spending exactly the limit counts as kept: with a limit of 200, 200 is under and
            // 200.01 is over. A budgeted category without spending falls back to a default
            // Decimal.
            if (it.value() < spent.value(it.key()))
                ++entry.categoriesOverBudget;
            else
                ++entry.categoriesUnderBudget;
        }
        entry.totalBudgetedCategories = int(budgetLimits.size());
        entry.topSpendingCategories = topSpendingCategories(months, key);
        entry.highlights = highlights(months, key, previousKey, goals, entry.savingsRate, entry.categoriesUnderBudget,
                                      entry.totalBudgetedCategories, entry.topSpendingCategories);
        result.entries.append(std::move(entry));
    }
    // Reached only with at least one key, so the flag is true exactly when an entry was appended.
    result.hasEnoughData = true;
    return result;
}

QList<QDateTime> ProgressJournalService::journalMonths(const QList<Transaction> &transactions,
                                                       const QDateTime &referenceDate, const QTimeZone &calendar)
{
    // Unlike journal(), this applies no maxMonths cut, so the list can be longer than the entries
    // for the same ledger.
    const guidance::LedgerMonths months(transactions, calendar);
    QList<QDateTime> result;
    for (int key : monthKeysBefore(months, referenceDate))
        result.append(monthStart(key, calendar));
    return result;
}

// Adds up whatever it is given without looking at dates; the caller must pass the transactions of
// a single month.
ProgressJournalService::Totals ProgressJournalService::monthTotals(const QList<Transaction> &transactions)
{
    return {totalIncome(transactions), totalSpending(transactions)};
}

// Any instant within the month will do. Each call builds a new LedgerMonths, so a loop over months
// does better with the private overload, as journal() does.
QList<CategoryAmount> ProgressJournalService::topSpendingCategories(const QDateTime &month,
                                                                    const QList<Transaction> &transactions,
                                                                    const QTimeZone &calendar)
{
    const guidance::LedgerMonths months(transactions, calendar);
    return topSpendingCategories(months, months.keyOf(month));
}

int ProgressJournalService::noSpendDays(const QDateTime &month, const QList<Transaction> &transactions,
                                        const QTimeZone &calendar)
{
    const guidance::LedgerMonths months(transactions, calendar);
    return noSpendDays(months, months.keyOf(month));
}

// Takes the savings rate, budget counts and top categories as given, without checking that they
// belong to this month. Nor does it check that previousMonth is the calendar month before, which
// journal() ensures for its own entries.
QList<JournalHighlight> ProgressJournalService::highlights(
    const QDateTime &month, const std::optional<QDateTime> &previousMonth, const QList<Transaction> &transactions,
    const QHash<TransactionCategory, Decimal> &budgetLimits, const QList<SavingsGoal> &goals,
    std::optional<int> savingsRate, int underBudget, int budgeted, const QList<CategoryAmount> &topCategories,
    const QTimeZone &calendar)
{
    Q_UNUSED(budgetLimits);  // the counts arrive worked out
    const guidance::LedgerMonths months(transactions, calendar);
    const std::optional<int> previousKey =
        previousMonth ? std::optional<int>(months.keyOf(*previousMonth)) : std::nullopt;
    return highlights(months, months.keyOf(month), previousKey, goals, savingsRate, underBudget, budgeted,
                      topCategories);
}

QList<CategoryAmount> ProgressJournalService::topSpendingCategories(const guidance::LedgerMonths &months,
                                                                    int monthKey)
{
    // A QHash has no stable order, so the pairs are first built in category order; the stable sort
    // then keeps that order among equals. Amounts 50, 80, 50, 20 become 80, 50, 50, with the
    // earlier category's 50 first.
    const QHash<TransactionCategory, Decimal> spent = months.categorySpending(monthKey);
    QList<CategoryAmount> pairs;
    for (TransactionCategory category : guidance::categoriesInOrder(spent))
        pairs.append({category, spent.value(category)});
    // Equal amounts keep declaration order.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const CategoryAmount &a, const CategoryAmount &b) { return a.amount > b.amount; });
    // Without this check, resize() would pad a shorter list with default-constructed pairs.
    if (pairs.size() > topCategoryCount)
        pairs.resize(topCategoryCount);
    return pairs;
}

int ProgressJournalService::noSpendDays(const guidance::LedgerMonths &months, int monthKey)
{
    const QDate first = guidance::monthOfKey(monthKey);
    // An invalid QDate has 0 days in its month, so going on could give a negative count.
    if (!first.isValid())
        return 0;
    // A 30-day month with 26 spending days gives 4.
    return first.daysInMonth() - months.spendingDayCount(monthKey);
}

// Each check below adds at most one candidate with a weight, so up to seven can compete for the
// maxHighlights places that guidance::ranked() fills. The checks are independent of each other;
// changing a weight changes what a busy month shows, not what is detected.
QList<JournalHighlight> ProgressJournalService::highlights(const guidance::LedgerMonths &months, int monthKey,
                                                           std::optional<int> previousKey,
                                                           const QList<SavingsGoal> &goals,
                                                           std::optional<int> savingsRate, int underBudget,
                                                           int budgeted, const QList<CategoryAmount> &topCategories)
{
    QList<std::pair<JournalHighlight, int>> candidates;

    if (previousKey && savingsRate) {
        const std::optional<int> previousRate =
            savingsRatePercent(months.income(*previousKey), months.spending(*previousKey));
        if (previousRate) {
            // The change is in percentage points, not relative: from 20 to 25 gives 5 and
            // qualifies, from 20 to 24 adds nothing.
            const int difference = *savingsRate - *previousRate;
            if (difference >= savingsRateChangePoints) {
                JournalHighlight h = highlight(JournalHighlightType::savingsRateImproved(),
                                               QStringLiteral("arrow.up.right.circle.fill"), true);
                h.percentage = difference;
                candidates.append({h, 100});
            } else if (difference <= -savingsRateChangePoints) {
                JournalHighlight h = highlight(JournalHighlightType::savingsRateDeclined(),
                                               QStringLiteral("arrow.down.right.circle.fill"), false);
                // Stored as a positive number; the highlight's type carries the direction.
                h.percentage = -difference;
                candidates.append({h, 50});
            }
        }
    }

    // Also keeps the division below from a zero divisor.
    if (budgeted > 0) {
        // Shares compared in whole numbers: under / budgeted ≥ 0.75, < 0.5.
        const int percentage = underBudget * 100 / budgeted;
        // Between the two limits nothing is reported. 3 of 4 is good (12 ≥ 12, 75%), 2 of 3 is
        // neither (8 < 9 and 4 ≥ 3), and 1 of 3 is poor (2 < 3, 33% after truncation).
        if (underBudget * 4 >= budgeted * 3) {
            JournalHighlight h =
                highlight(JournalHighlightType::budgetAdherenceGood(), QStringLiteral("checkmark.shield.fill"), true);
            h.percentage = percentage;
            candidates.append({h, 90});
        } else if (underBudget * 2 < budgeted) {
            JournalHighlight h = highlight(JournalHighlightType::budgetAdherencePoor(),
                                           QStringLiteral("exclamationmark.shield.fill"), false);
            h.percentage = percentage;
            candidates.append({h, 40});
        }
    }

    if (previousKey) {
        const QHash<TransactionCategory, Decimal> previous = months.categorySpending(*previousKey);
        const QHash<TransactionCategory, Decimal> current = months.categorySpending(monthKey);
        // The strongest change found so far in one direction, kept until the loop has seen every
        // category.
        struct Held
        {
            TransactionCategory category;
            Decimal difference;  // a magnitude for the reduction
            int percentage;
        };
        std::optional<Held> reduction;
        std::optional<Held> increase;
        const Decimal ten(10);
        // Declaration order: on an equal change in money the earlier category stays.
        for (TransactionCategory category : guidance::categoriesInOrder(previous)) {
            // Only categories with spending last month are visited, so one that is new this month
            // has no base and is not reported as an increase. One that disappeared counts as a
            // full reduction: 80 before and nothing now is a fall of 80, or 100%.
            const Decimal before = previous.value(category);
            // With a base of zero and no spending now, the first test below would hold as 0 ≤ 0
            // and percentInt() would get a zero base.
            if (before.signum() <= 0)
                continue;
            const Decimal difference = current.value(category) - before;
            // change = difference / before; ≤ −0.1 and ≥ 0.1 compared without dividing.
            if (difference * ten <= -before) {
                const Decimal fall = difference.abs();
                // The contest is in money, not in percent: a fall of 60 from 600 beats a fall of
                // 40 from 50.
                if (!reduction || fall > reduction->difference)
                    reduction = Held{category, fall, guidance::percentInt(fall, before)};
            } else if (difference * ten >= before) {
                if (!increase || difference > increase->difference)
                    increase = Held{category, difference, guidance::percentInt(difference, before)};
            }
        }
        // The largest fall and the largest rise are tracked apart, so a month can yield both.
        if (reduction) {
            JournalHighlight h = highlight(JournalHighlightType::categorySpendingReduced(reduction->category),
                                           iconName(reduction->category), true);
            h.value = reduction->difference;
            h.percentage = reduction->percentage;
            h.category = reduction->category;
            candidates.append({h, 80});
        }
        if (increase) {
            JournalHighlight h = highlight(JournalHighlightType::categorySpendingIncreased(increase->category),
                                           iconName(increase->category), false);
            h.value = increase->difference;
            h.percentage = increase->percentage;
            h.category = increase->category;
            candidates.append({h, 30});
        }
    }

    for (const SavingsGoal &goal : goals) {
        // The positive target also protects percentInt() from a zero divisor.
        if (goal.isCompleted || goal.targetAmount.signum() <= 0)
            continue;
        // 0.1 ≤ current / target < 1, in decimal.
        if (goal.currentAmount * Decimal(10) >= goal.targetAmount && goal.currentAmount < goal.targetAmount) {
            JournalHighlight h = highlight(JournalHighlightType::goalProgress(goal.name), QStringLiteral("target"), true);
            h.percentage = guidance::percentInt(goal.currentAmount, goal.targetAmount);
            h.goalName = goal.name;
            candidates.append({h, 70});
            // The first qualifying goal in list order wins, not the most advanced one. Goals are
            // not tied to monthKey, so each entry of one journal() call gets the same goal
            // candidate.
            break;
        }
    }

    if (!topCategories.isEmpty()) {
        // Relies on the caller's list being sorted by amount, largest first, as
        // topSpendingCategories() returns it.
        const CategoryAmount &top = topCategories.constFirst();
        JournalHighlight h =
            highlight(JournalHighlightType::highestSpendingCategory(top.category), iconName(top.category), false);
        h.value = top.amount;
        h.category = top.category;
        candidates.append({h, 60});
    }

    const int days = noSpendDays(months, monthKey);
    if (days >= minimumNoSpendDays) {
        // The number of days travels inside the type, so no separate field is set.
        JournalHighlight h =
            highlight(JournalHighlightType::noExpenseDay(days), QStringLiteral("calendar.badge.checkmark"), true);
        candidates.append({h, 55});
    }

    return guidance::ranked(std::move(candidates), maxHighlights);
}
