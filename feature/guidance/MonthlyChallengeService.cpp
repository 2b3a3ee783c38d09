/*
 * Builds a month's spending and saving challenges and scores how far each has come. The main call
 * requires a minimum number of transactions, derives a baseline from the preceding months, adds a
 * no-spend challenge and lets three helpers each offer another or decline with nullopt. It then
 * sorts by progress and keeps the front of the list. Each challenge carries its month's bounds and
 * the instant of measuring, so progress and failure follow from its own fields, while completion
 * of a ceiling also reads the clock.
 */
#include "guidance/MonthlyChallengeService.h"

#include "core/CalendarDates.h"
#include "core/Clock.h"
#include "core/RawValueIndex.h"
#include "guidance/GuidanceMath.h"
#include "localization/L10n.h"
#include "localization/MoneyText.h"

#include <QSet>

#include <algorithm>

using C = TransactionCategory;
using Type = ChallengeType;

namespace {

constexpr QStringView kChallengeTypes[] = {u"noSpendDays", u"categoryReduction", u"savingsRate", u"spendingCap"};

// A value that does not convert to 64 bits becomes 0 instead of failing, both in the progress
// texts and in the savings target.
qint64 whole(const Decimal &value)
{
    return value.toInt64().value_or(0);
}

// The month runs from start up to, not including, end. asOf is the caller's reference date, which
// fixes the progress of the ceilings.
struct Month
{
    QDateTime start;
    QDateTime end;
    QDateTime asOf;
};

// Leaves the category unset; categoryReduction fills it in afterwards. The unit is read as UTF-8
// because the euro sign is not ASCII.
MonthlyChallenge challenge(Type type, QString title, QString description, QString icon, Decimal target,
                           Decimal current, const char *unit, const Month &month)
{
    MonthlyChallenge c;
    c.id = QUuid::createUuid();
    c.type = type;
    c.title = std::move(title);
    c.description = std::move(description);
    c.iconName = std::move(icon);
    c.targetValue = std::move(target);
    c.currentValue = std::move(current);
    c.unit = QString::fromUtf8(unit);
    c.currentMonth = month.start;
    c.monthEnd = month.end;
    c.asOf = month.asOf;
    return c;
}

std::optional<MonthlyChallenge> categoryReduction(const QList<Transaction> &monthTransactions,
                                                  const SpendingBaseline &baseline, const Month &month)
{
    if (!baseline.hasHistory)
        return std::nullopt;
    const QList<C> &excluded = MonthlyChallengeService::nonReducibleCategories();
    std::optional<C> chosen;
    Decimal largest;
    // Declaration order: of two equal averages the earlier category is chosen.
    for (C category : guidance::categoriesInOrder(baseline.categoryAverages)) {
        const Decimal average = baseline.categoryAverages.value(category);
        // An average of exactly 50 still qualifies. Excluded categories are skipped before the
        // comparison, so a large fixed cost cannot hide a smaller category that can be reduced.
        if (excluded.contains(category) || average < MonthlyChallengeService::minimumCategoryAverage())
            continue;
        if (!chosen || average > largest) {
            chosen = category;
            largest = average;
        }
    }
    if (!chosen)
        return std::nullopt;
    Decimal current;
    for (const Transaction &t : monthTransactions) {
        // An uncategorised transaction holds no value and so never equals the chosen category.
        if (t.countsAsSpending() && t.category() == chosen)
            current += t.absoluteAmount();
    }
    const QString name = displayName(*chosen);
    // An average of 200 gives a ceiling of 170. The factor is parsed from text because 0.85 has no
    // exact binary form; the literal is valid, so the result is read without a test.
    MonthlyChallenge c = challenge(Type::categoryReduction, L10n::challenge_category_reduction_title(name),
                                   L10n::challenge_category_reduction_description(name), iconName(*chosen),
                                   largest * *Decimal::parse(u"0.85"), current, "€", month);
    c.category = chosen;
    return c;
}

std::optional<MonthlyChallenge> savingsRate(const QList<Transaction> &monthTransactions, const Month &month)
{
    const Decimal income = totalIncome(monthTransactions);
    // The rate is a share of income, so a month without income offers no challenge and the
    // division below never meets zero.
    if (income.signum() <= 0)
        return std::nullopt;
    const Decimal rate = ((income - totalSpending(monthTransactions)) * Decimal(100)).dividedBy(income).value_or(Decimal());
    // Spending more than the income counts as a rate of 0, not as a negative one.
    const Decimal current = rate.isNegative() ? Decimal() : rate;
    // Income of 2000 and spending of 1700 give a rate of 15 and a target of 20. A rate of 0 is
    // lifted to a target of 10, and a rate of 28 is held at 30 instead of 33.
    const qint64 target = std::clamp<qint64>(whole(current) + 5, 10, 30);
    return challenge(Type::savingsRate, L10n::challenge_savings_rate_title(),
                     L10n::challenge_savings_rate_description(target), QStringLiteral("percent"), Decimal(target),
                     current, "%", month);
}

std::optional<MonthlyChallenge> spendingCap(const QList<Transaction> &monthTransactions,
                                            const SpendingBaseline &baseline, const Month &month)
{
    if (!baseline.hasHistory)
        return std::nullopt;
    const Decimal cap = baseline.averageMonthlySpending * *Decimal::parse(u"0.95");
    // An average of 1000 gives a cap of 950. An average of zero would give a cap that the first
    // expense breaks, so none is offered.
    if (cap.signum() <= 0)
        return std::nullopt;
    return challenge(Type::spendingCap, L10n::challenge_spending_cap_title(),
                     L10n::challenge_spending_cap_description(MoneyText::euroFormatted(cap)),
                     QStringLiteral("creditcard.trianglebadge.exclamationmark"), cap, totalSpending(monthTransactions),
                     "€", month);
}

} // namespace

TILLWISE_RAW_VALUES(ChallengeType, kChallengeTypes)

size_t qHash(ChallengeType type, size_t seed) noexcept
{
    return qHash(rawValue(type), seed);
}

// Decides which of the two rules the methods below apply, so a new type that sets a ceiling has to
// be added here.
bool MonthlyChallenge::isAtMost() const
{
    return type == Type::categoryReduction || type == Type::spendingCap;
}

bool MonthlyChallenge::isFailed() const
{
    // Landing exactly on the ceiling is still within it.
    return isAtMost() && currentValue > targetValue;
}

bool MonthlyChallenge::isCompleted() const
{
    if (!isAtMost())
        return currentValue >= targetValue;
    // Reads the clock and not asOf, so the same challenge can turn completed later without being
    // rebuilt. The end is the first instant after the month, hence the equality. An invalid end
    // never completes.
    return !isFailed() && monthEnd.isValid() && Clock::now() >= monthEnd;
}

double MonthlyChallenge::progress() const
{
    if (isAtMost()) {
        if (isFailed() || !currentMonth.isValid() || !monthEnd.isValid() || !asOf.isValid())
            return 0;
        // Measured in elapsed milliseconds: ten days into a 30-day month gives about 0.33,
        // whatever amount has been spent under the ceiling. The clamp covers an asOf outside the
        // month.
        const double length = double(currentMonth.msecsTo(monthEnd));
        return length > 0 ? std::clamp(double(currentMonth.msecsTo(asOf)) / length, 0.0, 1.0) : 0.0;
    }
    // Keeps the division below away from zero. Four days of a target of eight give 0.5, and ten
    // days are held at 1.
    if (targetValue.signum() <= 0)
        return 0;
    return std::clamp(currentValue.toDouble() / targetValue.toDouble(), 0.0, 1.0);
}

QString MonthlyChallenge::progressText() const
{
    switch (type) {
    case Type::noSpendDays: return L10n::challenge_no_spend_progress(whole(currentValue), whole(targetValue));
    case Type::categoryReduction:
        return L10n::challenge_category_reduction_progress(MoneyText::euroFormatted(currentValue),
                                                           MoneyText::euroFormatted(targetValue));
    case Type::savingsRate: return L10n::challenge_savings_rate_progress(whole(currentValue), whole(targetValue));
    case Type::spendingCap:
        return L10n::challenge_spending_cap_progress(MoneyText::euroFormatted(currentValue),
                                                     MoneyText::euroFormatted(targetValue));
    }
    // Reached only for a value outside the four enumerators.
    return QString();
}

// Categories that are passed over even when theirs is the largest average: with housing at 900 and
// another category at 300, the second is chosen.
const QList<TransactionCategory> &MonthlyChallengeService::nonReducibleCategories()
{
    static const QList<C> list = {C::salary,    C::benefits, C::vouchers,  C::sideIncome, C::refunds,
                                  C::transfers, C::housing,  C::utilities, C::insurance};
    return list;
}

MonthlyChallengeResult MonthlyChallengeService::challenges(const QList<Transaction> &transactions,
                                                           const QDateTime &referenceDate)
{
    return challenges(transactions, referenceDate, CalendarDates::current());
}

MonthlyChallengeResult MonthlyChallengeService::challenges(const QList<Transaction> &transactions,
                                                           const QDateTime &referenceDate, const QTimeZone &calendar)
{
    MonthlyChallengeResult result;
    // Counts the whole list, not just the reference month. Below the minimum the result stays
    // empty, with hasEnoughData false.
    if (transactions.size() < minimumTransactionCount)
        return result;
    const Month month{CalendarDates::startOfMonth(referenceDate, calendar),
                      CalendarDates::startOfNextMonth(referenceDate, calendar), referenceDate};
    const guidance::LedgerMonths months(transactions, calendar);
    const QList<Transaction> monthTransactions = months.transactions(referenceDate);
    const std::optional<QDateTime> previousDate =
        CalendarDates::adding(referenceDate, CalendarDates::Component::month, -1, calendar);

    const SpendingBaseline baseline = spendingBaseline(transactions, referenceDate, calendar);
    // The reference day itself is not counted, as it can still bring spending: on the 10th the
    // count is at most 9.
    const int daysSoFar = noSpendDayCount(monthTransactions, referenceDate, month.start, calendar);
    // Stays at 3 unless the transactions reach back a full month; only then does last month set
    // the target. Six days without spending last month give 8, four give 5.
    int targetDays = 3;
    if (previousDate && spansMonths(transactions, 1, referenceDate, calendar)) {
        const QDateTime lastStart = CalendarDates::startOfMonth(*previousDate, calendar);
        const QDateTime lastEnd = CalendarDates::startOfNextMonth(*previousDate, calendar);
        // The end passed here is the first day of the reference month, which is not counted, so
        // last month is covered through its last day.
        const int lastMonthDays = noSpendDayCount(months.transactions(*previousDate), lastEnd, lastStart, calendar);
        targetDays = lastMonthDays >= 5 ? 8 : 5;
    }

    QList<MonthlyChallenge> list = {challenge(Type::noSpendDays, L10n::challenge_no_spend_title(),
                                              L10n::challenge_no_spend_description(targetDays),
                                              QStringLiteral("calendar.badge.minus"), Decimal(targetDays),
                                              Decimal(daysSoFar), "days", month)};
    if (std::optional<MonthlyChallenge> c = categoryReduction(monthTransactions, baseline, month))
        list.append(*c);
    if (std::optional<MonthlyChallenge> c = savingsRate(monthTransactions, month))
        list.append(*c);
    if (std::optional<MonthlyChallenge> c = spendingCap(monthTransactions, baseline, month))
        list.append(*c);

    // Ties are common, since two ceilings that both hold have the same share of the month behind
    // them. The stable sort then keeps the order of appending, so the appends above must not be
    // reordered lightly. With progress 0.5, 0.5, 0.75 and 0.5, the savings rate and the no-spend
    // challenge remain.
    std::stable_sort(list.begin(), list.end(),
                     [](const MonthlyChallenge &a, const MonthlyChallenge &b) { return a.progress() > b.progress(); });
    // A list of one or two is left as it is; the no-spend challenge is always built, so it is
    // never empty here.
    if (list.size() >= 3)
        list.resize(2);
    result.challenges = std::move(list);
    result.hasEnoughData = true;
    return result;
}

SpendingBaseline MonthlyChallengeService::spendingBaseline(const QList<Transaction> &transactions,
                                                           const QDateTime &referenceDate, const QTimeZone &calendar)
{
    // Sum of one category and the number of months it appeared in. That number can be smaller than
    // the count used for the overall average.
    struct Running
    {
        Decimal total;
        int months = 0;
    };
    QHash<C, Running> categories;
    Decimal overall;
    int monthsWithSpending = 0;
    const guidance::LedgerMonths months(transactions, calendar);
    // Starts at 1, so the unfinished reference month does not pull the averages down.
    for (int k = 1; k <= 3; ++k) {
        const std::optional<QDateTime> date =
            CalendarDates::adding(referenceDate, CalendarDates::Component::month, -k, calendar);
        if (!date)
            continue;
        QHash<C, Decimal> byCategory;
        Decimal total;
        bool any = false;
        for (qsizetype index : months.indexes(*date)) {
            // The index is a position in the list the ledger was built from, so both must come
            // from the same transactions.
            const Transaction &t = transactions.at(index);
            if (!t.countsAsSpending())
                continue;
            any = true;
            total += t.absoluteAmount();
            // Uncategorised spending counts towards the month's total but towards no category.
            if (t.category())
                byCategory[*t.category()] += t.absoluteAmount();
        }
        // Months without spending are left out of the divisor: 900, nothing and 1100 average 1000
        // over two months.
        if (!any)
            continue;
        ++monthsWithSpending;
        overall += total;
        // Adding per month, not per transaction, raises the month count once. A category with 60
        // and 40 in one month and 50 in another has 150 over 2 months, so 75.
        for (auto it = byCategory.cbegin(); it != byCategory.cend(); ++it) {
            Running &r = categories[it.key()];
            r.total += it.value();
            ++r.months;
        }
    }
    SpendingBaseline baseline;
    // The empty baseline has hasHistory false, which makes both ceiling helpers decline.
    if (monthsWithSpending < 2)
        return baseline;
    for (auto it = categories.cbegin(); it != categories.cend(); ++it)
        baseline.categoryAverages.insert(it.key(), it->total / Decimal(it->months));
    baseline.averageMonthlySpending = overall / Decimal(monthsWithSpending);
    baseline.hasHistory = true;
    return baseline;
}

int MonthlyChallengeService::noSpendDayCount(const QList<Transaction> &transactions, const QDateTime &until,
                                             const QDateTime &from, const QTimeZone &calendar)
{
    // A set of days, so several expenses on one day rule out that day once. Days outside the
    // counted range have no effect.
    QSet<QDate> spendingDays;
    for (const Transaction &t : transactions) {
        if (t.countsAsSpending())
            spendingDays.insert(CalendarDates::localDate(t.date(), calendar));
    }
    const QDate end = CalendarDates::localDate(until, calendar);
    QDate cursor = CalendarDates::localDate(from, calendar);
    // Without two valid days there is no range to walk, and the count is 0. A start on or after
    // the end also gives 0.
    if (!end.isValid() || !cursor.isValid())
        return 0;
    int count = 0;
    // Calendar days, never 86,400 seconds: a day with a clock change is one day.
    for (; cursor < end; cursor = cursor.addDays(1)) {
        if (!spendingDays.contains(cursor))
            ++count;
    }
    return count;
}

bool MonthlyChallengeService::spansMonths(const QList<Transaction> &transactions, int months,
                                          const QDateTime &referenceDate, const QTimeZone &calendar)
{
    // An empty list has no earliest element, and reading through the iterator below would be
    // undefined.
    if (transactions.isEmpty())
        return false;
    const auto earliest = std::min_element(transactions.cbegin(), transactions.cend(),
                                           [](const Transaction &a, const Transaction &b) { return a.date() < b.date(); });
    const std::optional<QDateTime> reached =
        CalendarDates::adding(earliest->date(), CalendarDates::Component::month, months, calendar);
    // With a first transaction on 14 February and one month asked, the reference date must be at
    // or past that same time on 14 March. A date that cannot be computed counts as not reached.
    return reached && *reached <= referenceDate;
}
