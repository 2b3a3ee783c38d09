/*
 * Builds up to three money tips for one month from the ledger and the budget limits. tips() first
 * checks that the ledger reaches back far enough, then groups it by month once and shares that
 * grouping through Context. Each tip function tests its own thresholds and returns nullopt when
 * they are not met; the rest are collected with a fixed priority, ranked and cut to three. Ratios
 * are compared by multiplying out rather than dividing, so thresholds are met exactly and no
 * rounding decides them.
 */
#include "guidance/PersonalizedTipsService.h"

#include "analysis/RecurringTransactionDetector.h"
#include "analysis/RuleKeyMemo.h"
#include "core/CalendarDates.h"
#include "guidance/GuidanceMath.h"

#include <QSet>

using C = TransactionCategory;
using CategoryAmounts = QHash<TransactionCategory, Decimal>;

namespace {

PersonalizedTip tip(TipType type, const char *icon)
{
    PersonalizedTip t;
    t.id = QUuid::createUuid();
    t.type = type;
    t.iconName = QString::fromLatin1(icon);
    return t;
}

// Holds references, so it must not outlive the LedgerMonths and the date in tips() that it points
// to.
struct Context
{
    const guidance::LedgerMonths &months;
    int monthKey;
    const QDateTime &referenceDate;
};

// A category's total over the three months before and the number of those months with
// spending in it.
struct History
{
    Decimal total;
    int months = 0;
};

std::optional<PersonalizedTip> categoryOverspendTip(const Context &c)
{
    const CategoryAmounts current = c.months.categorySpending(c.monthKey);
    QHash<TransactionCategory, History> history;
    for (int k = 1; k <= 3; ++k) {
        // Steps back by plain subtraction, which relies on month keys being consecutive integers,
        // also across a year's end.
        const CategoryAmounts month = c.months.categorySpending(c.monthKey - k);
        for (auto it = month.cbegin(); it != month.cend(); ++it) {
            History &h = history[it.key()];
            h.total += it.value();
            // Counts only months in which the category appears, so the average is not diluted by
            // empty ones: 100 and 200 in two of three months average 150, not 100.
            ++h.months;
        }
    }
    // ratio = current / (total / months) = current × months / total, kept as a fraction.
    std::optional<TransactionCategory> best;
    Decimal bestNumerator;
    Decimal bestTotal;
    for (TransactionCategory category : guidance::categoriesInOrder(current)) {
        // A category without history yields a default History with months 0 and is skipped below,
        // so new spending never counts as overspending.
        const History h = history.value(category);
        if (isIncome(category) || category == C::transfers || h.months == 0 || h.total.signum() <= 0)
            continue;
        const Decimal numerator = current.value(category) * Decimal(h.months);
        // With 100 + 200 over two months and 180 now, the numerator is 360 and 360 × 5 = 1800
        // equals 300 × 6, so exactly 20 % above qualifies.
        if (numerator * Decimal(5) < h.total * Decimal(6))  // ratio below 1.2
            continue;
        // Compares two fractions by cross-multiplying. This holds only because totals of zero or
        // less were skipped above; a negative one would turn the comparison round. Equal ratios
        // keep the earlier category.
        if (!best || numerator * bestTotal > bestNumerator * h.total) {
            best = category;
            bestNumerator = numerator;
            bestTotal = h.total;
        }
    }
    if (!best)
        return std::nullopt;
    PersonalizedTip t = tip(TipType::categoryOverspend, "exclamationmark.triangle.fill");
    t.category = best;
    t.amount = current.value(*best);
    // The excess over the average: (360 - 300) / 300 is 20 %.
    t.percentage = guidance::percentInt(bestNumerator - bestTotal, bestTotal);
    return t;
}

std::optional<PersonalizedTip> subscriptionReminderTip(const QList<Transaction> &transactions,
                                                       const QDateTime &referenceDate, const QTimeZone &calendar)
{
    const RecurringTransactionDetector detector(RecurringTransactionDetector::Configuration{3, 0.6, 2.0});
    int count = 0;
    Decimal monthly;
    for (const RecurringTransaction &series : detector.detectShared(transactions, referenceDate, calendar)) {
        const std::optional<C> category = series.category();
        // A series without a category compares unequal to all three and is not counted.
        const bool kind = category == C::telecom || category == C::subscriptions || category == C::entertainment;
        const RecurrenceFrequency frequency = series.frequency();
        if (!series.isActive() || !series.averageAmount().isNegative() || !kind
            || (frequency != RecurrenceFrequency::monthly && frequency != RecurrenceFrequency::yearly))
            continue;
        ++count;
        // A yearly price is spread over twelve months, so 120 a year adds 10 to the monthly sum.
        monthly += frequency == RecurrenceFrequency::yearly ? series.averageAmount().abs() / Decimal(12)
                                                            : series.averageAmount().abs();
    }
    // Both floors must be met: four series costing 200 together give no tip, nor do six costing
    // 60.
    if (count < 5 || monthly < Decimal(80))
        return std::nullopt;
    PersonalizedTip t = tip(TipType::subscriptionReminder, "repeat.circle.fill");
    t.amount = monthly;
    t.count = count;
    return t;
}

std::optional<PersonalizedTip> frequentSmallPurchasesTip(const Context &c)
{
    QList<Transaction> small;
    for (qsizetype index : c.months.indexes(c.monthKey)) {
        const Transaction &t = c.months.all().at(index);
        // Strictly under 15; a purchase of exactly 15 is not small.
        if (t.countsAsSpending() && t.absoluteAmount() < Decimal(15))
            small.append(t);
    }
    const auto fill = [](std::optional<TransactionCategory> category, const QList<Transaction> &group) {
        PersonalizedTip t = tip(TipType::frequentSmallPurchases, "cup.and.saucer.fill");
        t.category = category;
        Decimal total;
        for (const Transaction &purchase : group)
            total += purchase.absoluteAmount();
        t.amount = total;
        t.count = int(group.size());
        return t;
    };

    // The merchant with most purchases, then the first key: never a hash map's order.
    const QHash<QString, QList<Transaction>> byMerchant = PersonalizedTipsService::transactionsByMerchant(small);
    // Both pointers refer into byMerchant, which is const and must stay alive until fill() has
    // run.
    const QString *bestKey = nullptr;
    const QList<Transaction> *bestGroup = nullptr;
    for (auto it = byMerchant.cbegin(); it != byMerchant.cend(); ++it) {
        if (it->size() < 10)
            continue;
        if (!bestGroup || it->size() > bestGroup->size() || (it->size() == bestGroup->size() && it.key() < *bestKey)) {
            bestKey = &it.key();
            bestGroup = &it.value();
        }
    }
    // A merchant group always wins over a category, however large the category's group is. The tip
    // takes the category of the group's first purchase, which may be empty.
    if (bestGroup)
        return fill(bestGroup->constFirst().category(), *bestGroup);

    QHash<TransactionCategory, QList<Transaction>> byCategory;
    for (const Transaction &t : std::as_const(small)) {
        // Groceries and utilities are left out only of this category fallback; a grocery merchant
        // with ten small purchases still counts above.
        if (t.category() && *t.category() != C::groceries && *t.category() != C::utilities)
            byCategory[*t.category()].append(t);
    }
    std::optional<TransactionCategory> bestCategory;
    for (TransactionCategory category : guidance::categoriesInOrder(byCategory)) {
        const qsizetype size = byCategory.value(category).size();
        // A strict comparison over ordered categories, so the earlier one wins a tie.
        if (size >= 10 && (!bestCategory || size > byCategory.value(*bestCategory).size()))
            bestCategory = category;
    }
    if (bestCategory)
        return fill(bestCategory, byCategory.value(*bestCategory));
    return std::nullopt;
}

std::optional<PersonalizedTip> savingsOpportunityTip(const Context &c)
{
    const Decimal income = c.months.income(c.monthKey);
    if (income.signum() <= 0)
        return std::nullopt;
    const Decimal saved = income - c.months.spending(c.monthKey);
    // Income 2000 and spending 1800 save 200: 20000 is below 30000, so the tip stays possible. A
    // negative saving passes this test too.
    if (saved * Decimal(100) >= income * Decimal(15))  // rate 0.15 or more
        return std::nullopt;
    // Built once on the first call and only read afterwards, so concurrent callers can share it.
    static const QSet<C> discretionary = {C::restaurants, C::entertainment, C::shopping, C::subscriptions};
    Decimal total;
    for (qsizetype index : c.months.indexes(c.monthKey)) {
        const Transaction &t = c.months.all().at(index);
        if (t.countsAsSpending() && t.category() && discretionary.contains(*t.category()))
            total += t.absoluteAmount();
    }
    if (total <= Decimal(50))
        return std::nullopt;
    PersonalizedTip t = tip(TipType::savingsOpportunity, "banknote.fill");
    // What trimming a tenth of this month's discretionary spending would bring in a year: 300
    // gives 300 × 0.1 × 12 = 360. Parsing the factor from text avoids the binary error of a
    // floating-point 0.1.
    t.amount = total * *Decimal::parse(u"0.1") * Decimal(12);
    // The current savings rate, not the share to trim; negative when the month is overspent.
    t.percentage = guidance::percentInt(saved, income);
    return t;
}

std::optional<PersonalizedTip> unusedBudgetRoomTip(const Context &c, const CategoryAmounts &limits)
{
    const CategoryAmounts spent = c.months.categorySpending(c.monthKey);
    std::optional<TransactionCategory> best;
    Decimal bestRoom;
    for (TransactionCategory category : guidance::categoriesInOrder(limits)) {
        const Decimal limit = limits.value(category);
        if (limit.signum() <= 0)
            continue;
        // A budget without spending reads as zero spent and so offers its whole limit as room.
        const Decimal room = limit - spent.value(category);
        // Both floors apply. Limit 100 with 40 spent leaves 60 and qualifies; limit 200 with 130
        // spent leaves 70, which is only 35 %, and does not.
        if (room * Decimal(10) < limit * Decimal(4) || room < Decimal(50))
            continue;
        // The largest amount left wins, not the largest share.
        if (!best || room > bestRoom) {
            best = category;
            bestRoom = room;
        }
    }
    if (!best)
        return std::nullopt;
    PersonalizedTip t = tip(TipType::unusedBudgetRoom, "checkmark.circle.fill");
    t.category = best;
    t.amount = bestRoom;
    t.percentage = guidance::percentInt(bestRoom, limits.value(*best));
    return t;
}

std::optional<PersonalizedTip> seasonalWarningTip(const QDateTime &referenceDate, const QTimeZone &calendar)
{
    // The month is read in the given zone, so the season starts at local midnight.
    const int month = CalendarDates::localDate(referenceDate, calendar).month();
    if (month != 11 && month != 12)
        return std::nullopt;
    PersonalizedTip t = tip(TipType::seasonalWarning, "gift.fill");
    // A fixed figure; it is not computed from the ledger.
    t.percentage = 30;
    return t;
}

// One transaction dated at or before the cutoff is enough: for 15 March that means 15 February or
// earlier. If the cutoff cannot be computed, the answer is no.
bool hasEnoughData(const QList<Transaction> &transactions, const QDateTime &referenceDate, const QTimeZone &calendar)
{
    const std::optional<QDateTime> cutoff =
        CalendarDates::adding(referenceDate, CalendarDates::Component::month, -1, calendar);
    if (!cutoff)
        return false;
    return std::any_of(transactions.cbegin(), transactions.cend(),
                       [&](const Transaction &t) { return t.date() <= *cutoff; });
}

} // namespace

size_t qHash(TipType type, size_t seed) noexcept
{
    // The cast selects Qt's overload for int; passing the enum itself would call this function
    // again without end.
    return qHash(int(type), seed);
}

PersonalizedTipsResult PersonalizedTipsService::tips(const QList<Transaction> &transactions,
                                                     const AlertSettingsSnapshot &settings,
                                                     const QDateTime &referenceDate)
{
    return tips(transactions, settings.limits, referenceDate, CalendarDates::current());
}

PersonalizedTipsResult PersonalizedTipsService::tips(const QList<Transaction> &transactions,
                                                     const QHash<TransactionCategory, Decimal> &budgetLimits,
                                                     const QDateTime &referenceDate, const QTimeZone &calendar)
{
    PersonalizedTipsResult result;
    // Returns with hasEnoughData false, which lets a caller tell a ledger that is too young from
    // one that earns no tip.
    if (!hasEnoughData(transactions, referenceDate, calendar))
        return result;
    const guidance::LedgerMonths months(transactions, calendar);
    const Context context{months, months.keyOf(referenceDate), referenceDate};

    QList<std::pair<PersonalizedTip, int>> candidates;
    // Empty results are dropped here, so the tip functions need not know their priority or each
    // other.
    const auto add = [&](std::optional<PersonalizedTip> t, int priority) {
        if (t)
            candidates.append({std::move(*t), priority});
    };
    add(categoryOverspendTip(context), 100);
    add(subscriptionReminderTip(transactions, referenceDate, calendar), 90);
    add(frequentSmallPurchasesTip(context), 80);
    add(savingsOpportunityTip(context), 70);
    add(unusedBudgetRoomTip(context, budgetLimits), 60);
    add(seasonalWarningTip(referenceDate, calendar), 50);
    result.tips = guidance::ranked(std::move(candidates), 3);
    result.hasEnoughData = true;
    return result;
}

QHash<QString, QList<Transaction>> PersonalizedTipsService::transactionsByMerchant(const QList<Transaction> &transactions)
{
    RuleKeyMemo memo;
    const RuleKeyGroups groups = RuleKeyGroups::of(transactions, memo);
    QHash<QString, QList<Transaction>> result;
    result.reserve(groups.keys.size());
    for (qsizetype g = 0; g < groups.keys.size(); ++g) {
        // Fetched anew for each group, since inserting the next key may move the hash's entries
        // and invalidate the reference. The keys and members lists run in parallel, and each
        // member is an index into transactions.
        QList<Transaction> &list = result[groups.keys.at(g)];
        list.reserve(groups.members.at(g).size());
        for (qsizetype index : groups.members.at(g))
            list.append(transactions.at(index));
    }
    return result;
}
