/*
 * Turns past spending into a short list of savings ideas, largest yearly saving first. Once enough
 * months hold spending, the category cuts, the subscription audit and the small-purchase habit are
 * each worked out from the transactions. The goal idea has to come after them, because it puts the
 * largest monthly saving among them towards a goal. Category averages use whole calendar months
 * before the reference month, while the habit idea reads the four weeks up to the reference date.
 */
#include "planning/WhatIfService.h"

#include "analysis/RecurringTransactionDetector.h"
#include "analysis/SpendingAlertsService.h"
#include "core/CalendarDates.h"
#include "core/CheckedMath.h"
#include "guidance/PersonalizedTipsService.h"
#include "model/TransactionCategory.h"
#include "planning/FIRECalculatorService.h"
#include "planning/MonthWindow.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

constexpr int dataMonths = WhatIfService::dataMonths;
// Of the dataMonths months before the reference month, this many must hold spending before an idea
// is made; they need not be adjacent.
constexpr int minimumDataMonths = 3;
constexpr int averagedMonths = 3;

constexpr TransactionCategory discretionary[] = {TransactionCategory::restaurants, TransactionCategory::entertainment,
                                                 TransactionCategory::shopping, TransactionCategory::subscriptions,
                                                 TransactionCategory::groceries};

// Amounts the ideas are built from, exact as written.
Decimal literal(const char *text)
{
    // value() relies on text that parses, so only fixed number texts are passed in. Going through
    // a double instead would bring in binary rounding, as 4.33 has no exact double.
    return Decimal::parse(QString::fromLatin1(text)).value();
}

WhatIfScenario newScenario(ScenarioType type)
{
    WhatIfScenario s;
    s.id = QUuid::createUuid();
    s.type = type;
    return s;
}

// Strict, as the sort requires: equal savings compare false both ways, and the stable sort then
// leaves them in the order they were added.
bool largerYearlySavings(const WhatIfScenario &a, const WhatIfScenario &b)
{
    return a.yearlySavings > b.yearlySavings;
}

// Monthly cost of one recurring charge, by the audit's own rounded factors.
Decimal monthlyCost(const RecurringTransaction &charge)
{
    // The size of the charge counts, whatever its sign. A weekly charge of 5 comes to 21.65 a
    // month, a yearly one of 60 to 5.
    const Decimal amount = charge.averageAmount().abs();
    switch (charge.frequency()) {
    case RecurrenceFrequency::weekly:
        return amount * literal("4.33");
    case RecurrenceFrequency::biWeekly:
        return amount * literal("2.17");
    case RecurrenceFrequency::monthly:
        return amount;
    case RecurrenceFrequency::quarterly:
        return amount / Decimal(3);
    case RecurrenceFrequency::yearly:
        return amount / Decimal(12);
    }
    // A frequency that matches no case counts as monthly.
    return amount;
}

// The counterparty when present and not empty, else the first word of the description.
QString merchantName(const Transaction &t)
{
    if (t.counterparty() && !t.counterparty()->isEmpty())
        return *t.counterparty();
    const QString &description = t.description();
    qsizetype end = 0;
    while (end < description.size() && description[end] != u' ' && description[end] != u'\t')
        ++end;
    return description.left(end);
}

// Months of a remaining amount at a monthly pace, rounded up; none when it does not fit.
std::optional<qint64> monthsAt(const Decimal &remaining, const Decimal &pace)
{
    // The pace is a divisor, so the caller makes sure it is above 0. A remaining 900 at 300 a
    // month takes 3 months, 901 takes 4.
    return checkedCeilToInt((remaining / pace).toDouble());
}

}  // namespace

QList<WhatIfScenario> WhatIfService::scenarios(const QList<Transaction> &transactions, const QList<SavingsGoal> &goals,
                                               const QDateTime &referenceDate, const QTimeZone &calendar)
{
    // The one list serves both as the whole history for the audit and as the recent rows for the
    // other ideas.
    return scenarios(transactions, transactions, goals, referenceDate, calendar);
}

QList<WhatIfScenario> WhatIfService::scenarios(const QList<Transaction> &transactions, const QList<Transaction> &recent,
                                               const QList<SavingsGoal> &goals, const QDateTime &referenceDate,
                                               const QTimeZone &calendar)
{
    // This gate holds back all ideas, the audit too, although the audit reads `transactions` and
    // the months are counted in `recent`.
    if (monthsOfData(recent, referenceDate, calendar) < minimumDataMonths)
        return {};
    QList<WhatIfScenario> list = categoryReductionScenarios(recent, referenceDate, calendar);
    // The recurring series read the whole history.
    if (std::optional<WhatIfScenario> audit = subscriptionAuditScenario(transactions, referenceDate, calendar))
        list.append(*audit);
    if (std::optional<WhatIfScenario> habit = latteFactorScenario(recent, referenceDate, calendar))
        list.append(*habit);
    // Must follow the other three, since it picks from what `list` holds by now; with an empty
    // list there is no goal idea.
    if (std::optional<WhatIfScenario> goal = goalAcceleratorScenario(list, goals))
        list.append(*goal);
    // Stable: a goal idea that ties with the idea it was built on comes right after it.
    std::stable_sort(list.begin(), list.end(), largerYearlySavings);
    // Cut only after sorting, so what drops off has the smallest yearly savings. The goal idea has
    // no reserved place.
    if (list.size() > maxScenarios)
        list.resize(maxScenarios);
    return list;
}

// Takes the earliest of the starts of the dataMonths months and the start of the habit idea's four
// weeks. Instants that cannot be formed are skipped; when none can, the result is an invalid
// QDateTime.
QDateTime WhatIfService::recentRowsStart(const QDateTime &referenceDate, const QTimeZone &calendar)
{
    // Loading rows from this start is enough only while no reader looks further back, so the build
    // stops if either window outgrows dataMonths.
    static_assert(averagedMonths <= dataMonths && FIRECalculatorService::windowMonths <= dataMonths);
    std::optional<qint64> earliest;
    QDateTime start;
    const auto consider = [&](const QDateTime &instant) {
        if (instant.isValid() && (!earliest || instant.toMSecsSinceEpoch() < *earliest)) {
            earliest = instant.toMSecsSinceEpoch();
            start = instant;
        }
    };
    for (int k = 1; k <= dataMonths; ++k) {
        if (const std::optional<MonthWindow> month = MonthWindow::monthsBefore(referenceDate, k, calendar))
            consider(month->start());
    }
    // The habit idea's four weeks lie within them; kept in case a calendar says otherwise.
    if (const std::optional<QDateTime> weeks =
            CalendarDates::adding(referenceDate, CalendarDates::Component::weekOfYear, -4, calendar))
        consider(*weeks);
    return start;
}

// Counts the distinct months that hold at least one spending row: rows in March and May only give
// 2, however many there are. The windows are formed once up front, which leaves integer
// comparisons for each row.
int WhatIfService::monthsOfData(const QList<Transaction> &transactions, const QDateTime &referenceDate,
                                const QTimeZone &calendar)
{
    std::array<std::optional<MonthWindow>, dataMonths> months;
    // The month k back sits at index k - 1. One the calendar cannot form stays empty and matches
    // no row.
    for (int k = 1; k <= dataMonths; ++k)
        months[k - 1] = MonthWindow::monthsBefore(referenceDate, k, calendar);
    std::array<bool, dataMonths> seen{};
    int count = 0;
    for (const Transaction &t : transactions) {
        if (!t.countsAsSpending() || !t.date().isValid())
            continue;
        const qint64 ms = t.date().toMSecsSinceEpoch();
        for (int i = 0; i < dataMonths; ++i) {
            if (!seen[i] && months[i] && months[i]->contains(ms)) {
                seen[i] = true;
                // With every month seen, no further row can raise the count.
                if (++count == dataMonths)
                    return count;
                break;
            }
        }
    }
    return count;
}

// Averages each category over the months before the reference month, then proposes saving half of
// subscriptions or a quarter of the others, and keeps the two largest. Restaurants at 600 over
// three months average 200: saving 50 leaves 150 a month and makes 600 a year.
QList<WhatIfScenario> WhatIfService::categoryReductionScenarios(const QList<Transaction> &transactions,
                                                                const QDateTime &referenceDate,
                                                                const QTimeZone &calendar)
{
    QList<QDateTime> starts;
    for (int k = 1; k <= averagedMonths; ++k) {
        if (const std::optional<MonthWindow> month = MonthWindow::monthsBefore(referenceDate, k, calendar))
            starts.append(month->start());
    }
    SpendingAlertsService::CategoryAmounts totals;
    for (const SpendingAlertsService::CategoryAmounts &spent :
         SpendingAlertsService::categorySpending(transactions, starts, calendar)) {
        for (auto it = spent.cbegin(); it != spent.cend(); ++it)
            totals[it.key()] += it.value();
    }

    // Declaration order of the five first, so equal savings come in a fixed order.
    QList<WhatIfScenario> list;
    for (TransactionCategory category : discretionary) {
        const Decimal average = totals.value(category) / Decimal(averagedMonths);  // also when fewer months had any
        // The average must reach 50: a total of 150 over the three months passes, 149 does not. A
        // category without spending drops out here too.
        if (!(average >= Decimal(50)))
            continue;
        const Decimal cut = literal(category == TransactionCategory::subscriptions ? "0.50" : "0.25");
        WhatIfScenario s = newScenario(ScenarioType::categoryReduction);
        s.category = category;
        s.currentMonthlyAmount = average;
        s.monthlySavings = average * cut;
        s.yearlySavings = s.monthlySavings * Decimal(12);
        s.suggestedMonthlyAmount = average - s.monthlySavings;
        s.iconName = iconName(category);
        list.append(s);
    }
    // Falling back to the enum value makes the order complete, so the two kept are fixed although
    // std::sort is not stable. The category can be dereferenced because the loop above sets it on
    // each entry.
    std::sort(list.begin(), list.end(), [](const WhatIfScenario &a, const WhatIfScenario &b) {
        if (a.yearlySavings != b.yearlySavings)
            return a.yearlySavings > b.yearlySavings;
        return int(*a.category) < int(*b.category);
    });
    if (list.size() > 2)
        list.resize(2);
    return list;
}

// Proposes dropping the two cheapest active subscriptions. Costs of 5, 8 and 15 total 28 a month;
// without the 5 and the 8 that is 13 saved a month, 156 a year, and 15 left to pay.
std::optional<WhatIfScenario> WhatIfService::subscriptionAuditScenario(const QList<Transaction> &transactions,
                                                                       const QDateTime &referenceDate,
                                                                       const QTimeZone &calendar)
{
    const RecurringTransactionDetector detector({3, 0.6, 2.0});
    QList<Decimal> costs;
    for (const RecurringTransaction &charge : detector.detectShared(transactions, referenceDate, calendar)) {
        if (charge.isActive() && charge.category() == TransactionCategory::subscriptions)
            costs.append(monthlyCost(charge));
    }
    Decimal total;
    for (const Decimal &cost : costs)
        total += cost;
    // Two costs are the least that the sum of the two cheapest below can read. A total of exactly
    // 20 still passes.
    if (costs.size() < 2 || total < Decimal(20))
        return std::nullopt;
    std::stable_sort(costs.begin(), costs.end());
    const Decimal savings = costs[0] + costs[1];  // the two cheapest

    WhatIfScenario s = newScenario(ScenarioType::subscriptionAudit);
    s.category = TransactionCategory::subscriptions;
    s.currentMonthlyAmount = total;
    s.monthlySavings = savings;
    s.suggestedMonthlyAmount = total - savings;
    s.yearlySavings = savings * Decimal(12);
    s.iconName = QStringLiteral("repeat");
    return s;
}

// Looks for the merchant where cutting frequent small purchases to three a week saves most. Twenty
// purchases at an average of 4 in four weeks are 5 a week, two above that, so the saving is 4 x 2
// x 52 = 416 a year.
std::optional<WhatIfScenario> WhatIfService::latteFactorScenario(const QList<Transaction> &transactions,
                                                                 const QDateTime &referenceDate,
                                                                 const QTimeZone &calendar)
{
    const std::optional<QDateTime> start =
        CalendarDates::adding(referenceDate, CalendarDates::Component::weekOfYear, -4, calendar);
    if (!start)
        return std::nullopt;
    QList<Transaction> small;
    for (const Transaction &t : transactions) {
        // Both ends of the four weeks count; an amount of exactly 10 does not.
        if (t.countsAsSpending() && t.date() >= *start && t.date() <= referenceDate && t.amount().abs() < Decimal(10))
            small.append(t);
    }
    const QHash<QString, QList<Transaction>> byMerchant = PersonalizedTipsService::transactionsByMerchant(small);
    // Merchant keys in order, so that equal savings always pick the same shop.
    QStringList keys = byMerchant.keys();
    keys.sort();

    std::optional<WhatIfScenario> best;
    Decimal bestYearly;
    for (const QString &key : keys) {
        const QList<Transaction> &group = byMerchant[key];
        const qsizetype n = group.size();
        // Twelve purchases are exactly three a week, which the strict test below turns away, so 13
        // is the smallest count that goes on.
        if (n < 12)
            continue;
        Decimal sum;
        for (const Transaction &t : group)
            sum += t.amount().abs();
        const Decimal price = sum / Decimal(qint64(n));
        const double perWeek = double(n) * 0.25;  // four weeks
        if (!(perWeek > 3))
            continue;
        const std::optional<Decimal> yearly = Decimal::fromDouble(price.toDouble() * (perWeek - 3) * 52);
        // Savings under 100 a year are dropped: 13 purchases at 2 give only 0.25 x 2 x 52 = 26.
        // The strict comparison keeps the earlier key when two merchants tie.
        if (!yearly || *yearly < Decimal(100) || !(*yearly > bestYearly))
            continue;
        // For twenty purchases at 4 this is about 86.67 a month; less the 34.67 saved, 52 remains,
        // the price of three a week.
        const Decimal monthlyCostNow = Decimal::fromDouble(perWeek).value_or(Decimal(0)) * price * Decimal(52) / Decimal(12);
        WhatIfScenario s = newScenario(ScenarioType::latteFactor);
        s.currentMonthlyAmount = monthlyCostNow;
        s.monthlySavings = *yearly / Decimal(12);
        s.suggestedMonthlyAmount = monthlyCostNow - s.monthlySavings;
        s.yearlySavings = *yearly;
        s.iconName = QStringLiteral("cup.and.saucer.fill");
        // The name shown is read from the group's first row, not from the key it was grouped by.
        s.merchantName = merchantName(group.first());
        best = s;
        bestYearly = *yearly;
    }
    return best;
}

// Pairs the largest monthly saving with the open goal closest to its target, and compares the
// months left without and with that saving. With 600 held and 900 to go, the pace is 200 and takes
// 5 months; 100 more a month makes it 3, so the goal comes 2 months sooner.
std::optional<WhatIfScenario> WhatIfService::goalAcceleratorScenario(const QList<WhatIfScenario> &scenarios,
                                                                     const QList<SavingsGoal> &goals)
{
    if (scenarios.isEmpty() || goals.isEmpty())
        return std::nullopt;
    // The earlier of equal savings wins: only a strictly larger one replaces it.
    const WhatIfScenario *best = &scenarios.first();
    for (const WhatIfScenario &s : scenarios) {
        if (s.monthlySavings > best->monthlySavings)
            best = &s;
    }

    const SavingsGoal *goal = nullptr;
    double bestProgress = 0;
    for (const SavingsGoal &g : goals) {
        if (g.isCompleted || g.isArchived)
            continue;
        // A target of zero or less would make the division meaningless, so such a goal counts as
        // no progress.
        const double progress = g.targetAmount > Decimal(0) ? (g.currentAmount / g.targetAmount).toDouble() : 0.0;
        // The first open goal is taken even at zero progress; a later one has to be strictly
        // further along to replace it.
        if (!goal || progress > bestProgress) {
            goal = &g;
            bestProgress = progress;
        }
    }
    if (!goal)
        return std::nullopt;

    const Decimal difference = goal->targetAmount - goal->currentAmount;
    const Decimal remaining = difference > Decimal(0) ? difference : Decimal(0);
    const Decimal saving = best->monthlySavings;
    // A goal already reached needs no idea, and one that holds nothing has no pace to start from.
    if (!(remaining > Decimal(0)) || !(saving > Decimal(0)) || !(goal->currentAmount > Decimal(0)))
        return std::nullopt;
    // The goal is assumed to be fed at a third of what it holds per month.
    const Decimal pace = goal->currentAmount / Decimal(3);
    // monthsAt() divides by the pace, so the quotient is checked as well as the amount it came
    // from.
    if (!(pace > Decimal(0)))
        return std::nullopt;
    const std::optional<qint64> monthsNow = monthsAt(remaining, pace);
    const std::optional<qint64> monthsWith = monthsAt(remaining, pace + saving);
    if (!monthsNow || !monthsWith)
        return std::nullopt;
    // Rounding up can make both counts equal: 100 left takes 2 months at 60 and at 70 alike, and
    // then there is no idea. The upper limit keeps the conversion to int below in range.
    const qint64 sooner = *monthsNow - *monthsWith;
    if (sooner <= 0 || sooner > std::numeric_limits<int>::max())
        return std::nullopt;

    WhatIfScenario s;
    s.id = QUuid::createUuid();
    s.type = ScenarioType::goalAccelerator;
    s.currentMonthlyAmount = pace;
    // Here the suggested amount is above the current one, unlike in the other ideas, because it is
    // money put aside rather than spent.
    s.suggestedMonthlyAmount = pace + saving;
    s.monthlySavings = saving;
    s.yearlySavings = saving * Decimal(12);
    s.iconName = QStringLiteral("target");
    s.goalName = goal->name;
    s.monthsAccelerated = int(sooner);
    return s;
}
