/*
 * Splits a month's income between savings, budget limits and a remainder, and separately measures
 * goals against their shares of that income. Both calculations start at withIncome, which supplies
 * the month's window and an income above 0, so later percentages never divide by zero. The split
 * counts money moving either way between income and goals through savingsThisMonth, whereas the
 * goal summary counts deposits only. Nothing is kept between calls, and the lines and segments get
 * new ids each time.
 */
#include "planning/IncomeAllocationService.h"

#include "analysis/SpendingAlertSettings.h"
#include "localization/L10n.h"
#include "planning/MonthWindow.h"

#include <algorithm>

namespace {

// The comparison must stay strict: the sort requires it, and equal amounts then keep their earlier
// order.
bool largerFirst(const AllocationBreakdownItem &a, const AllocationBreakdownItem &b)
{
    return a.amount > b.amount;
}

// Income must not be 0; the callers have passed withIncome first. The result is not capped: 300 of
// 4000 gives 7.5, and 5000 of 4000 gives 125.
double percentOf(const Decimal &amount, const Decimal &income)
{
    return (amount / income).toDouble() * 100;
}

Decimal incomeIn(const QList<Transaction> &transactions, const MonthWindow &month)
{
    Decimal total;
    for (const Transaction &t : transactions) {
        if (t.countsAsIncome() && month.contains(t.date()))
            total += t.amount();
    }
    return total;
}

// Built only by withIncome, so the income held here is above 0.
struct IncomeMonth
{
    MonthWindow window;
    Decimal income;
};

// The month that holds `month` and its income, when the calendar can form the month and
// the income is above 0.
std::optional<IncomeMonth> withIncome(const QList<Transaction> &transactions, const QDateTime &month,
                                      const QTimeZone &calendar)
{
    const std::optional<MonthWindow> window = MonthWindow::containing(month, calendar);
    if (!window)
        return std::nullopt;
    const Decimal income = incomeIn(transactions, *window);
    if (!(income > Decimal(0)))
        return std::nullopt;
    return IncomeMonth{*window, income};
}

}  // namespace

Decimal IncomeAllocationService::monthlyIncome(const QList<Transaction> &transactions, const QDateTime &month,
                                               const QTimeZone &calendar)
{
    const std::optional<MonthWindow> window = MonthWindow::containing(month, calendar);
    // A month that cannot be formed and a month without income both read as 0.
    return window ? incomeIn(transactions, *window) : Decimal(0);
}

IncomeAllocationService::Savings IncomeAllocationService::savingsThisMonth(const QList<Transaction> &transactions,
                                                                           const QList<SavingsGoal> &goals,
                                                                           const QDateTime &month,
                                                                           const QTimeZone &calendar)
{
    Savings savings;
    const std::optional<MonthWindow> window = MonthWindow::containing(month, calendar);
    if (!window)
        return savings;

    QHash<QUuid, QString> names;
    for (const SavingsGoal &goal : goals)
        names.insert(goal.id(), goal.name);  // a repeated id: the last name wins

    // Goals in the order their first contribution comes, so ties keep that order.
    QHash<QUuid, qsizetype> line;
    for (const Transaction &t : transactions) {
        if (!t.linkedGoalId() || !window->contains(t.date()))
            continue;
        const QUuid goal = *t.linkedGoalId();
        auto found = line.constFind(goal);
        if (found == line.constEnd()) {
            // The map stores the index the new line is about to take, so the size must be read
            // before the append below.
            found = line.insert(goal, savings.items.size());
            const auto name = names.constFind(goal);
            savings.items.append(AllocationBreakdownItem{QUuid::createUuid(),
                                                         name != names.constEnd() ? *name : L10n::savings_goals(),
                                                         Decimal(0)});
        }
        // Magnitudes are added, so a deposit of 200 and a withdrawal of 50 count as 250, not 150.
        savings.items[*found].amount += t.amount().abs();
    }
    // Sorting must wait until the loop is done, because the indices in `line` point at unsorted
    // positions.
    std::stable_sort(savings.items.begin(), savings.items.end(), largerFirst);
    for (const AllocationBreakdownItem &item : savings.items)
        savings.total += item.amount;
    return savings;
}

std::optional<IncomeAllocationResult> IncomeAllocationService::allocation(const QList<Transaction> &transactions,
                                                                          const SpendingAlertSettings &alertSettings,
                                                                          const QList<SavingsGoal> &goals,
                                                                          const QDateTime &month)
{
    return allocation(transactions, alertSettings.snapshot(), goals, month);
}

std::optional<IncomeAllocationResult> IncomeAllocationService::allocation(
    const QList<Transaction> &transactions, const AlertSettingsSnapshot &settings, const QList<SavingsGoal> &goals,
    const QDateTime &month, const QTimeZone &calendar)
{
    const QHash<TransactionCategory, Decimal> &limits = settings.limits;
    const std::optional<IncomeMonth> incomeMonth = withIncome(transactions, month, calendar);
    if (!incomeMonth)
        return std::nullopt;
    const auto &[window, income] = *incomeMonth;
    // The window's start stands for the same month as `month`, so savings and income cover the
    // same days.
    const Savings saved = savingsThisMonth(transactions, goals, window.start(), calendar);

    // Categories in declaration order first, so equal limits come in a fixed order.
    QList<AllocationBreakdownItem> budgetLines;
    Decimal budgeted;
    for (TransactionCategory category : allCases<TransactionCategory>()) {
        const auto limit = limits.constFind(category);
        if (limit == limits.constEnd())
            continue;
        // A limit counts in full whether or not anything was spent against it, and a limit of 0
        // still gets a line.
        budgetLines.append(AllocationBreakdownItem{QUuid::createUuid(), displayName(category), *limit});
        budgeted += *limit;
    }
    std::stable_sort(budgetLines.begin(), budgetLines.end(), largerFirst);

    // The signed remainder is kept because it feeds both the floor and the over-commitment. With
    // income 4000 and savings 500, limits of 3000 leave 500; limits of 3800 give -300, hence 0
    // unallocated and 300 over-committed.
    const Decimal raw = income - saved.total - budgeted;
    const Decimal unallocated = raw > Decimal(0) ? raw : Decimal(0);

    IncomeAllocationResult result;
    result.totalIncome = income;
    // The three percentages add up to about 100 unless the month is over-committed: 500, 3800 and
    // 0 of 4000 give 12.5, 95 and 0.
    result.savingsSegment = {QUuid::createUuid(), AllocationSegmentType::savings, saved.total,
                             percentOf(saved.total, income), saved.items};
    result.budgetedSegment = {QUuid::createUuid(), AllocationSegmentType::budgeted, budgeted,
                              percentOf(budgeted, income), budgetLines};
    result.unallocatedSegment = {QUuid::createUuid(), AllocationSegmentType::unallocated, unallocated,
                                 percentOf(unallocated, income), {}};
    // Income alone is not enough; at least one limit or some goal movement must exist.
    result.hasEnoughData = !limits.isEmpty() || saved.total > Decimal(0);
    result.wasOverCommitted = raw < Decimal(0);
    result.overCommittedAmount = raw < Decimal(0) ? -raw : Decimal(0);
    return result;
}

std::optional<GoalAllocationSummary> IncomeAllocationService::goalAllocationSummary(
    const QList<Transaction> &transactions, const QList<SavingsGoal> &goals, const QDateTime &month,
    const QTimeZone &calendar)
{
    const std::optional<IncomeMonth> incomeMonth = withIncome(transactions, month, calendar);
    if (!incomeMonth)
        return std::nullopt;
    const auto &[window, income] = *incomeMonth;

    // Deposits only: money taken out of a goal does not fund it.
    QHash<QUuid, Decimal> deposits;
    for (const Transaction &t : transactions) {
        // The sign test comes before adding, so a withdrawal does not reduce the deposits: 200 in
        // and 50 out still fund 200.
        if (t.linkedGoalId() && t.amount() > Decimal(0) && window.contains(t.date()))
            deposits[*t.linkedGoalId()] += t.amount();
    }

    QList<GoalAllocation> allocations;
    for (const SavingsGoal &goal : goals) {
        // The optional is tested before it is read, and the negated comparison also drops a NaN
        // share.
        if (goal.isCompleted || goal.isArchived || !goal.incomeAllocationPercent || !(*goal.incomeAllocationPercent > 0))
            continue;
        const double percent = *goal.incomeAllocationPercent;
        const std::optional<Decimal> share = Decimal::fromDouble(percent);
        if (!share)
            continue;  // an infinite share cannot be a target
        // The target is the goal's share of actual income: 15 percent of 4000 is 60000 / 100 =
        // 600. A goal without deposits gets the hash's default value, a default-constructed
        // Decimal.
        allocations.append(GoalAllocation(goal.id(), goal.name, goal.iconName, goal.colorHex, percent,
                                          (income * *share) / Decimal(100), deposits.value(goal.id())));
    }
    if (allocations.isEmpty())
        return std::nullopt;
    // Goals with equal shares stay in the order the caller listed them.
    std::stable_sort(allocations.begin(), allocations.end(), [](const GoalAllocation &a, const GoalAllocation &b) {
        return a.allocationPercent > b.allocationPercent;
    });
    return GoalAllocationSummary(income, std::move(allocations), window.start());
}
