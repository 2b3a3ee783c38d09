/*
 * Projects a month's total spending from what is already spent, the recurring charges still due
 * and a daily pace taken from earlier months. The forecast first sorts transactions into the
 * reference month and the history months, and splits the detected series into charges and income.
 * The helpers then drop series that are already paid and set apart charges that look missed. What
 * history spending the recurring series do not explain becomes the variable pace for the remaining
 * days. One transaction index and one key memo are shared by these steps, and the public compute
 * functions build their own before calling the same helpers.
 */
#include "analysis/SpendingForecastService.h"

#include "analysis/CategoryTotals.h"
#include "analysis/RecurringTransactionDetector.h"
#include "analysis/RuleKeyMemo.h"
#include "analysis/TransactionIdIndex.h"
#include "core/CalendarDates.h"

#include <QSet>

#include <algorithm>
#include <array>

namespace {

using Candidates = QList<RecurringTransaction::PaidCandidate>;

constexpr int kFallbackMonthDays = 30;
constexpr int kGraceDays = 7;
constexpr qint64 kNearbyMilliseconds = 691200LL * 1000;  // eight days either way
constexpr qsizetype kMaxCategoryForecasts = 4;

// Uncategorised spending goes to "other" rather than being dropped, so the category sums still
// match the overall sums.
TransactionCategory groupOf(const Transaction &t)
{
    return t.category().value_or(TransactionCategory::other);
}

// The interval is half open: an instant on the boundary belongs to the later month alone, so
// neighbouring months never both claim a transaction. A default-constructed interval has invalid
// dates and must be tested with isValid before use.
struct MonthInterval
{
    QDateTime start;
    QDateTime end;  // the first instant of the next month
    bool isValid() const { return start.isValid() && end.isValid(); }
    bool holds(const QDateTime &date) const { return date >= start && date < end; }
};

MonthInterval monthOf(const QDateTime &date, const QTimeZone &calendar)
{
    return {CalendarDates::startOfMonth(date, calendar), CalendarDates::startOfNextMonth(date, calendar)};
}

// The start of the reference day less a week; the month's start when that cannot be formed.
QDateTime graceCutoff(const QDateTime &referenceDate, const MonthInterval &month, const QTimeZone &calendar)
{
    const std::optional<QDateTime> cutoff = CalendarDates::adding(CalendarDates::startOfDay(referenceDate, calendar),
                                                                  CalendarDates::Component::day, -kGraceDays, calendar);
    return cutoff ? *cutoff : month.start;
}

// Takes the name from the newest member of each series, the first one found when dates tie. Series
// without members get no entry, so callers must handle a missing key. If two series share a
// counterparty key, the later one in the list replaces the earlier.
QHash<QString, SpendingForecastService::MemberName> memberNames(const QList<RecurringTransaction> &series,
                                                                const TransactionIdIndex &index)
{
    QHash<QString, SpendingForecastService::MemberName> names;
    for (const RecurringTransaction &s : series) {
        const Transaction *latest = nullptr;
        for (const Transaction *member : index.members(s)) {
            if (!latest || member->date() > latest->date())
                latest = member;
        }
        if (latest)
            names.insert(s.counterpartyKey(), {latest->date(), latest->merchantKey()});
    }
    return names;
}

// Builds the part that charges and income have in common, so Item must accept these five values in
// this order. The amount is made positive whatever the sign of the series. A charge's category is
// not set here; expectedCharges adds it afterwards.
template<typename Item>
Item expectedItem(const RecurringTransaction &series, const QHash<QString, SpendingForecastService::MemberName> &names,
                  const QDateTime &referenceDay, const QTimeZone &calendar)
{
    const auto found = names.constFind(series.counterpartyKey());
    QString name = found == names.cend() ? QString() : found->name;
    // A merchant text that normalises to nothing still needs a name on screen.
    if (name.trimmed().isEmpty())
        name = series.counterpartyKey();
    // Compares whole days, so something due today is not overdue, whatever the time of day on
    // either side.
    const bool overdue = CalendarDates::startOfDay(series.nextExpectedDate(), calendar) < referenceDay;
    return Item{series.counterpartyKey(), name, series.averageAmount().abs(), series.nextExpectedDate(), overdue};
}

// The category of the series' latest member that counts as spending: where this month's
// instalment will land.
TransactionCategory chargeCategory(const RecurringTransaction &series, const TransactionIdIndex &index)
{
    // Members that do not count as spending are passed over even when newer. With no spending
    // member at all the charge falls under "other".
    const Transaction *latest = nullptr;
    for (const Transaction *member : index.members(series)) {
        if (member->countsAsSpending() && (!latest || member->date() > latest->date()))
            latest = member;
    }
    return latest ? groupOf(*latest) : TransactionCategory::other;
}

template<typename Item>
void sortByDueDate(QList<Item> &items)
{
    std::stable_sort(items.begin(), items.end(), [](const Item &a, const Item &b) { return a.dueDate < b.dueDate; });
}

// Returns the charges still expected first and the possibly missed ones second, both in order of
// due date. Both lists are empty when the month's bounds cannot be formed.
std::pair<QList<ExpectedCharge>, QList<ExpectedCharge>>
expectedCharges(const QList<RecurringTransaction> &expenseSeries, const QList<Transaction> &monthSpending,
                const QList<Transaction> &transactions, const QDateTime &referenceDate, const QTimeZone &calendar,
                const TransactionIdIndex &index, RuleKeyMemo &memo)
{
    // The month's spending is what decides whether a series is already paid, so the caller must
    // pass rows of the reference month here; the full transaction list serves the later search for
    // loose matches.
    Candidates candidates;
    candidates.reserve(monthSpending.size());
    for (const Transaction &t : monthSpending)
        candidates.append(RecurringTransaction::PaidCandidate(t, memo));
    const MonthInterval month = monthOf(referenceDate, calendar);
    if (!month.isValid())
        return {};

    QList<RecurringTransaction> due;
    for (const RecurringTransaction &s : expenseSeries) {
        // There is no lower bound on the due date here: older unpaid charges must get through,
        // because they are the ones that may end up in the missed list.
        if (s.isActive() && s.nextExpectedDate() <= month.end && index.isCharge(s) && !s.isPaid(candidates, calendar))
            due.append(s);
    }
    const auto names = memberNames(due, index);
    const QDateTime referenceDay = CalendarDates::startOfDay(referenceDate, calendar);
    QList<ExpectedCharge> charges;
    charges.reserve(due.size());
    for (const RecurringTransaction &s : due) {
        charges.append(expectedItem<ExpectedCharge>(s, names, referenceDay, calendar));
        charges.last().category = chargeCategory(s, index);
    }
    sortByDueDate(charges);

    const QDateTime cutoff = graceCutoff(referenceDate, month, calendar);
    QList<ExpectedCharge> expected;
    QList<ExpectedCharge> missed;
    for (const ExpectedCharge &charge : charges) {
        // The earlier of the two bounds decides. On 3 March the cutoff is 24 February, so a charge
        // due on 26 February is still expected; on 20 March the cutoff is 13 March, but one due on
        // 5 March stays expected because it falls within the month.
        if (charge.dueDate >= month.start || charge.dueDate >= cutoff)
            expected.append(charge);
        else
            missed.append(charge);
    }
    if (missed.isEmpty())
        return {expected, missed};

    // A charge that seems missed may have been paid under a changed name near its date.
    QSet<QString> expectedKeys;
    QSet<QString> expectedNames;
    for (const ExpectedCharge &charge : expected) {
        expectedKeys.insert(charge.counterpartyKey);
        expectedNames.insert(charge.displayName);
    }
    // The pointers refer to elements of due, so that list must not be changed while this map is in
    // use.
    QHash<QString, const RecurringTransaction *> missedSeries;  // the first per key
    std::vector<qint64> missedDates;
    for (const ExpectedCharge &charge : missed) {
        if (missedSeries.contains(charge.counterpartyKey))
            continue;
        for (const RecurringTransaction &s : due) {
            if (s.counterpartyKey() == charge.counterpartyKey) {
                missedSeries.insert(charge.counterpartyKey, &s);
                missedDates.push_back(s.nextExpectedDate().toMSecsSinceEpoch());
                break;
            }
        }
    }
    // The binary search below needs the dates in ascending order.
    std::sort(missedDates.begin(), missedDates.end());
    Candidates nearby;
    for (const Transaction &t : transactions) {
        const qint64 when = t.date().toMSecsSinceEpoch();
        // Finds the earliest missed date that is not more than eight days before the transaction;
        // if even that one lies more than eight days after it, no other can be near. For a
        // transaction on 10 March and missed dates of 1 and 20 March, the search finds 20 March,
        // which is past 18 March, so the row is left out.
        const auto after = std::lower_bound(missedDates.cbegin(), missedDates.cend(), when - kNearbyMilliseconds);
        if (after != missedDates.cend() && *after <= when + kNearbyMilliseconds)
            nearby.append(RecurringTransaction::PaidCandidate(t, memo));
    }
    QList<ExpectedCharge> stillMissed;
    for (const ExpectedCharge &charge : missed) {
        // A counterparty or display name that is already among the expected charges is not
        // reported as missed as well.
        if (expectedKeys.contains(charge.counterpartyKey) || expectedNames.contains(charge.displayName))
            continue;
        const RecurringTransaction *s = missedSeries.value(charge.counterpartyKey);
        if (s && s->hasLooseMatch(nearby, calendar))
            continue;
        stillMissed.append(charge);
    }
    return {expected, stillMissed};
}

// Works like expectedCharges but has no missed list: income due before both the month's start and
// the grace cutoff is simply dropped. Just the month's positive amounts can mark a series as paid.
QList<ExpectedIncome> expectedIncome(const QList<RecurringTransaction> &incomeSeries,
                                     const QList<Transaction> &transactions, const QDateTime &referenceDate,
                                     const QTimeZone &calendar, const TransactionIdIndex &index, RuleKeyMemo &memo)
{
    const MonthInterval month = monthOf(referenceDate, calendar);
    if (!month.isValid())
        return {};
    Candidates candidates;
    for (const Transaction &t : transactions) {
        if (t.amount().signum() > 0 && month.holds(t.date()))
            candidates.append(RecurringTransaction::PaidCandidate(t, memo));
    }
    const QDateTime cutoff = graceCutoff(referenceDate, month, calendar);
    QList<RecurringTransaction> kept;
    for (const RecurringTransaction &s : incomeSeries) {
        const QDateTime &next = s.nextExpectedDate();
        if (s.isActive() && s.averageAmount().signum() > 0 && next <= month.end
            && (next >= month.start || next >= cutoff) && !s.isPaid(candidates, calendar))
            kept.append(s);
    }
    const auto names = memberNames(kept, index);
    const QDateTime referenceDay = CalendarDates::startOfDay(referenceDate, calendar);
    QList<ExpectedIncome> result;
    result.reserve(kept.size());
    for (const RecurringTransaction &s : kept)
        result.append(expectedItem<ExpectedIncome>(s, names, referenceDay, calendar));
    sortByDueDate(result);
    return result;
}

// One history month: its spending in total, per category and the part recurring series
// explain.
struct HistoryMonth
{
    MonthInterval interval;
    int length = kFallbackMonthDays;
    bool hasSpending = false;
    Decimal total;
    Decimal recurring;
    CategoryTotals perCategory{};
    CategoryTotals recurringPerCategory{};
};

} // namespace

// At least one history month is kept, so zero or a negative count behaves like 1.
SpendingForecastService::SpendingForecastService(int recentMonthsCount) : m_recentMonthsCount(std::max(1, recentMonthsCount))
{
}

SpendingForecast SpendingForecastService::forecast(const QList<Transaction> &transactions,
                                                   const QDateTime &referenceDate) const
{
    return forecast(transactions, referenceDate, CalendarDates::current());
}

SpendingForecast SpendingForecastService::forecast(const QList<Transaction> &transactions,
                                                   const QDateTime &referenceDate, const QTimeZone &calendar) const
{
    SpendingForecast result;
    const int monthDays = CalendarDates::daysInMonth(referenceDate, calendar);
    result.daysInMonth = monthDays > 0 ? monthDays : kFallbackMonthDays;
    // The reference day itself counts as elapsed: on the 10th of a 31-day month, 21 days remain,
    // and on the last day none do.
    result.daysElapsed = CalendarDates::localDate(referenceDate, calendar).day();
    const int daysRemaining = result.daysInMonth - result.daysElapsed;

    // The reference month and the history months, cut once as instants.
    const MonthInterval month = monthOf(referenceDate, calendar);
    std::vector<HistoryMonth> history;
    history.reserve(size_t(m_recentMonthsCount));
    // history[k - 1] is the month k months back. An entry is added even when its date cannot be
    // formed, because the weighting below relies on that position.
    for (int k = 1; k <= m_recentMonthsCount; ++k) {
        HistoryMonth h;
        if (const std::optional<QDateTime> day = CalendarDates::adding(referenceDate, CalendarDates::Component::month, -k, calendar)) {
            h.interval = monthOf(*day, calendar);
            const int length = CalendarDates::daysInMonth(*day, calendar);
            h.length = length > 0 ? length : kFallbackMonthDays;
        }
        history.push_back(h);
    }

    const TransactionIdIndex index(transactions);
    RuleKeyMemo memo;
    const QList<RecurringTransaction> series = RecurringTransactionDetector().detectShared(transactions, referenceDate, calendar);
    QList<RecurringTransaction> expenseSeries;
    QList<RecurringTransaction> incomeSeries;
    QSet<QString> recurringKeys;
    // Inactive series affect neither the expected items nor the recurring share of history, so
    // their past spending counts as variable.
    for (const RecurringTransaction &s : series) {
        if (!s.isActive())
            continue;
        // Only charges: a savings transfer series is not spending to come.
        if (index.isCharge(s)) {
            expenseSeries.append(s);
            recurringKeys.insert(s.counterpartyKey());
        } else if (s.averageAmount().signum() > 0) {
            incomeSeries.append(s);
        }
    }

    QList<Transaction> monthSpending;
    CategoryTotals monthPerCategory{};
    std::array<bool, kCategoryCount> monthHasCategory{};
    for (const Transaction &t : transactions) {
        if (!t.countsAsSpending())
            continue;
        const Decimal size = t.amount().abs();
        const std::size_t group = categoryIndex(groupOf(t));
        if (month.isValid() && month.holds(t.date())) {
            monthSpending.append(t);
            result.actualSpentSoFar += size;
            monthPerCategory[group] += size;
            monthHasCategory[group] = true;
            continue;
        }
        for (HistoryMonth &h : history) {
            if (!h.interval.isValid() || !h.interval.holds(t.date()))
                continue;
            h.hasSpending = true;
            h.total += size;
            h.perCategory[group] += size;
            // The recurring part is taken out of the history so that the pace does not count
            // charges that are added separately. It is needed just for that pace, hence the test
            // for remaining days. The memo's key must have the same form as the series'
            // counterparty key for this match to work.
            if (daysRemaining > 0 && recurringKeys.contains(memo.key(t))) {
                h.recurring += size;
                h.recurringPerCategory[group] += size;
            }
            break;
        }
    }

    auto [charges, missed] = expectedCharges(expenseSeries, monthSpending, transactions, referenceDate, calendar, index, memo);
    result.expectedCharges = std::move(charges);
    result.possiblyMissedCharges = std::move(missed);
    // Possibly missed charges are left out of this sum and therefore out of the projected total.
    for (const ExpectedCharge &charge : result.expectedCharges)
        result.expectedRemainingRecurring += charge.amount;
    result.expectedIncome = expectedIncome(incomeSeries, transactions, referenceDate, calendar, index, memo);
    for (const ExpectedIncome &income : result.expectedIncome)
        result.expectedRemainingIncome += income.amount;

    // Variable spending still to come at the weighted pace of the history months, nearest
    // weighing most; each category at its own share of that pace.
    int historyMonths = 0;
    CategoryTotals variablePerCategory{};
    if (daysRemaining > 0) {
        double weights = 0;
        Decimal weighted;
        CategoryTotals weightedPerCategory{};
        for (int k = 1; k <= m_recentMonthsCount; ++k) {
            const HistoryMonth &h = history[size_t(k - 1)];
            // A month without spending is skipped together with its weight, so a gap in the data
            // does not pull the pace down.
            if (!h.hasSpending)
                continue;
            ++historyMonths;
            // With three history months the weights are 3, 2 and 1. Daily paces of 10, 7 and 4,
            // nearest first, give (30 + 14 + 4) / 6 = 8 a day, or 80 for ten remaining days.
            // Dividing by each month's own length keeps short and long months comparable.
            const double weight = double(m_recentMonthsCount - k + 1);
            const Decimal factor = Decimal::fromDouble(weight).value_or(Decimal()) / Decimal(h.length);
            weights += weight;
            weighted += (h.total - h.recurring) / Decimal(h.length) * Decimal::fromDouble(weight).value_or(Decimal());
            for (size_t c = 0; c < kCategoryCount; ++c) {
                const Decimal variable = h.perCategory[c] - h.recurringPerCategory[c];
                if (!variable.isZero())
                    weightedPerCategory[c] += variable * factor;
            }
        }
        if (historyMonths > 0) {
            const Decimal sumOfWeights = Decimal::fromDouble(weights).value_or(Decimal(1));
            const Decimal rate = weighted / sumOfWeights;
            const Decimal remaining = rate * Decimal(daysRemaining);
            result.expectedRemainingVariable = remaining.isNegative() ? Decimal() : remaining;
            for (size_t c = 0; c < kCategoryCount; ++c) {
                // Uses the same divisor and number of days as the overall figure; a different
                // basis here would make the category shares disagree with it.
                if (!weightedPerCategory[c].isZero())
                    variablePerCategory[c] = weightedPerCategory[c] / sumOfWeights * Decimal(daysRemaining);
            }
        }
    }

    // Categories: each as the total is made up, spent so far, its recurring charges still
    // due and its share of the variable spending, so that together they add up to the
    // total; beside it the average of the months that had spending.
    CategoryTotals chargesPerCategory{};
    for (const ExpectedCharge &charge : result.expectedCharges)
        chargesPerCategory[categoryIndex(charge.category)] += charge.amount;
    // Counted separately from historyMonths, which is filled only while days remain, so the
    // averages are also available on the last day of the month.
    int countedMonths = 0;
    CategoryTotals historyPerCategory{};
    for (const HistoryMonth &h : history) {
        if (!h.hasSpending)
            continue;
        ++countedMonths;
        for (size_t c = 0; c < historyPerCategory.size(); ++c)
            historyPerCategory[c] += h.perCategory[c];
    }
    const QList<TransactionCategory> &categories = allCases<TransactionCategory>();
    QList<CategoryForecast> all;
    for (qsizetype c = 0; c < categories.size(); ++c) {
        const size_t i = size_t(c);
        const Decimal projected = monthPerCategory[i] + chargesPerCategory[i] + variablePerCategory[i];
        // A category with spending this month stays in whatever its projection; one without needs
        // a projection above zero.
        if (!monthHasCategory[i] && projected.signum() <= 0)
            continue;
        // Divides by the months with spending in any category, so a category used in one of three
        // such months shows a third of that month's amount.
        const Decimal average = countedMonths > 0 ? historyPerCategory[i] / Decimal(countedMonths) : Decimal();
        all.append(CategoryForecast{categories.at(c), projected, monthPerCategory[i], average});
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const CategoryForecast &a, const CategoryForecast &b) { return a.projectedAmount > b.projectedAmount; });
    // Must run before the list is cut, since the amounts beyond the limit are gone afterwards.
    for (qsizetype c = kMaxCategoryForecasts; c < all.size(); ++c)
        result.unlistedCategoriesProjected += all.at(c).projectedAmount;
    if (all.size() > kMaxCategoryForecasts)
        all.resize(kMaxCategoryForecasts);
    result.categoryForecasts = std::move(all);

    result.projectedTotal = result.actualSpentSoFar + result.expectedRemainingRecurring + result.expectedRemainingVariable;
    // One history month that fed the pace is enough, and so is a single active charge series
    // without any.
    result.hasEnoughData = historyMonths >= 1 || !expenseSeries.isEmpty();
    const int d = result.daysInMonth >= 2 ? result.daysInMonth : 1;
    const double historyShare = historyMonths / 6.0;
    // Half of the score comes from how far the month has run and half from history, which is full
    // at six months. Day 15 of 30 with three history months gives 0.25 + 0.25 = 0.5.
    result.confidenceScore = 0.5 * result.daysElapsed / d + (historyShare < 1 ? historyShare * 0.5 : 0.5);
    result.confidence = forecastConfidence(result.confidenceScore);
    return result;
}

std::pair<QList<ExpectedCharge>, QList<ExpectedCharge>>
SpendingForecastService::computeExpectedCharges(const QList<RecurringTransaction> &expenseSeries,
                                                const QList<Transaction> &monthSpending,
                                                const QList<Transaction> &transactions, const QDateTime &referenceDate,
                                                const QTimeZone &calendar)
{
    // Each direct call indexes the transactions anew, whereas forecast builds the index once and
    // shares it between both helpers.
    const TransactionIdIndex index(transactions);
    RuleKeyMemo memo;
    return expectedCharges(expenseSeries, monthSpending, transactions, referenceDate, calendar, index, memo);
}

QList<ExpectedIncome> SpendingForecastService::computeExpectedIncome(const QList<RecurringTransaction> &incomeSeries,
                                                                     const QList<Transaction> &transactions,
                                                                     const QDateTime &referenceDate,
                                                                     const QTimeZone &calendar)
{
    const TransactionIdIndex index(transactions);
    RuleKeyMemo memo;
    return expectedIncome(incomeSeries, transactions, referenceDate, calendar, index, memo);
}

QHash<QString, SpendingForecastService::MemberName>
SpendingForecastService::latestMemberNames(const QList<RecurringTransaction> &series,
                                           const QList<Transaction> &transactions)
{
    // The temporary index lives until memberNames has returned, which is as long as its member
    // pointers are used.
    return memberNames(series, TransactionIdIndex(transactions));
}
