/*
 * Answers questions about spending by reducing a transaction list to one calendar month and
 * phrasing the figures. Most answers follow one path: the month filter, then the spending filter,
 * then totals per category or merchant, then a ranking and a cut to the first few. The results
 * leave in two forms: plain English sentences as QString, which first ask noLedgerRows whether the
 * month lies outside the ledger, and localised chat messages that can carry an InsightDetail with
 * the same figures as data. Nothing is kept between calls; besides the arguments, results depend
 * on the current clock, calendar zone and locale.
 */
#include "assistant/SpendingQueryService.h"

#include "analysis/RecurringTransactionDetector.h"
#include "analysis/SpendingForecastService.h"
#include "core/CalendarDates.h"
#include "core/Clock.h"
#include "localization/IcuFormat.h"
#include "localization/L10n.h"
#include "localization/MoneyText.h"

#include <QLocale>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

QString money(const Decimal &amount)
{
    return MoneyText::euroFormatted(amount);
}

QString categoryText(TransactionCategory category)
{
    return displayName(category);
}

// Each call makes a fresh id and timestamp, so the same answer given twice is still two distinct
// messages. Without a detail the message is text only.
ChatMessage assistantMessage(QString content, std::optional<InsightDetail> detail = std::nullopt)
{
    return {QUuid::createUuid(), ChatMessage::Role::assistant, std::move(content), std::move(detail), Clock::now()};
}

// The result serves only as some instant inside the earlier month. It is empty when the calendar
// step fails, so callers must test it before use.
std::optional<QDateTime> previousMonth(const QDateTime &date)
{
    return CalendarDates::adding(date, CalendarDates::Component::month, -1, CalendarDates::current());
}

// (current - previous) / previous × 100 as a double; previous above zero.
double changePercent(const Decimal &current, const Decimal &previous)
{
    // For 150 against 120 this is 30 / 120 = 0.25, so 25.0. The fraction of a percent survives
    // here, whereas wholePercent drops it. A failed division counts as no change.
    return ((current - previous).dividedBy(previous).value_or(Decimal()) * Decimal(100)).toDouble();
}

// Works for any entry type with an `amount` member, which lets both public overloads of ranked
// share one ordering.
template<typename T>
QList<T> rankedByAmount(QList<T> totals)
{
    // The sort is stable, so entries with equal amounts stay in the order they came in. For the
    // totals built below that is the order of first appearance, which keeps the ranking repeatable
    // for the same input.
    std::stable_sort(totals.begin(), totals.end(), [](const T &a, const T &b) { return a.amount > b.amount; });
    return totals;
}

} // namespace

// Keeps the input order and accepts any instant of the wanted month. The bounds come from the
// current calendar zone, so a transaction close to midnight can belong to a different month in
// another zone.
QList<Transaction> SpendingQueryService::transactions(const QList<Transaction> &transactions,
                                                      const QDateTime &inMonthOf)
{
    const QTimeZone calendar = CalendarDates::current();
    const qint64 start = CalendarDates::startOfMonth(inMonthOf, calendar).toMSecsSinceEpoch();
    const qint64 end = CalendarDates::startOfNextMonth(inMonthOf, calendar).toMSecsSinceEpoch();
    QList<Transaction> result;
    for (const Transaction &t : transactions) {
        const qint64 at = t.date().toMSecsSinceEpoch();
        // The range includes its start and excludes its end. A transaction at the very first
        // instant of a month therefore belongs to that month alone, and adjacent months neither
        // overlap nor leave a gap.
        if (at >= start && at < end)
            result.append(t);
    }
    return result;
}

QList<Transaction> SpendingQueryService::expenses(const QList<Transaction> &transactions, const QDateTime &inMonthOf)
{
    QList<Transaction> result;
    // The class name is needed because the parameter `transactions` hides the method of the same
    // name.
    for (const Transaction &t : SpendingQueryService::transactions(transactions, inMonthOf)) {
        if (t.countsAsSpending())
            result.append(t);
    }
    return result;
}

// Adds magnitudes, so the caller must have filtered already: an income in the list would raise the
// total instead of lowering it.
Decimal SpendingQueryService::expenseTotal(const QList<Transaction> &expenses)
{
    Decimal total;
    for (const Transaction &t : expenses)
        total += t.absoluteAmount();
    return total;
}

// Groups in one pass. The list holds the totals in order of first appearance, and the hash maps
// each category to its position in that list, so a repeated category is found without a search.
// The result is unsorted; ranked does that.
QList<SpendingQueryService::CategoryAmount> SpendingQueryService::categoryTotals(const QList<Transaction> &expenses)
{
    QList<CategoryAmount> totals;
    QHash<TransactionCategory, qsizetype> index;
    for (const Transaction &t : expenses) {
        // Transactions without a category are pooled with `other`, so the totals together cover
        // the whole input.
        const TransactionCategory category = t.category().value_or(TransactionCategory::other);
        auto it = index.constFind(category);
        if (it == index.constEnd()) {
            // The size before the append is the position the new entry is about to take, so the
            // insert has to come before the append.
            it = index.insert(category, totals.size());
            totals.append({category, {}});
        }
        totals[*it].amount += t.absoluteAmount();
    }
    return totals;
}

// Same grouping scheme as categoryTotals, keyed by text. Names are compared exactly, so two
// spellings that differ only in case or spacing form two merchants.
QList<SpendingQueryService::MerchantAmount> SpendingQueryService::merchantTotals(const QList<Transaction> &expenses)
{
    QList<MerchantAmount> totals;
    QHash<QString, qsizetype> index;
    for (const Transaction &t : expenses) {
        // The description stands in only when there is no counterparty at all. largestExpenses and
        // biggestExpenseAnswer choose their labels the same way, so a transaction carries one name
        // across the answers.
        const QString name = t.counterparty() ? *t.counterparty() : t.description();
        auto it = index.constFind(name);
        if (it == index.constEnd()) {
            it = index.insert(name, totals.size());
            totals.append({name, {}});
        }
        totals[*it].amount += t.absoluteAmount();
    }
    return totals;
}

// Takes the list by value, so the caller's own list keeps its order.
QList<SpendingQueryService::CategoryAmount> SpendingQueryService::ranked(QList<CategoryAmount> totals)
{
    return rankedByAmount(std::move(totals));
}

QList<SpendingQueryService::MerchantAmount> SpendingQueryService::ranked(QList<MerchantAmount> totals)
{
    return rankedByAmount(std::move(totals));
}

// Gives the signed share without its fraction: 50 of 200 is 25, and -30 of 120 is -25. Callers
// that state the direction in words strip the sign themselves.
qint64 SpendingQueryService::wholePercent(const Decimal &amount, const Decimal &total)
{
    const std::optional<Decimal> ratio = amount.dividedBy(total);
    // A zero total has no meaningful share and reports 0, so callers need no guard against
    // division by zero.
    if (!ratio || total.isZero())
        return 0;
    return qint64(std::trunc((*ratio * Decimal(100)).toDouble()));
}

QString SpendingQueryService::breakdownLine(TransactionCategory category, const Decimal &amount, const Decimal &total)
{
    return categoryText(category) + QStringLiteral(": ") + money(amount) + QStringLiteral(" (") + QString::number(wholePercent(amount, total))
        + QStringLiteral("%)");
}

// Separates a month the ledger does not cover from a covered month that is merely empty. A
// returned sentence is the caller's final answer; an empty optional means carry on. With a first
// transaction on 10 March, February gets the sentence, while a past April without rows does not
// and is reported as having no expenses. An empty ledger also returns nothing here.
std::optional<QString> SpendingQueryService::noLedgerRows(const QList<Transaction> &transactions, const QDateTime &month)
{
    if (transactions.isEmpty())
        return std::nullopt;
    const QTimeZone calendar = CalendarDates::current();
    const qint64 start = CalendarDates::startOfMonth(month, calendar).toMSecsSinceEpoch();
    const qint64 end = CalendarDates::startOfNextMonth(month, calendar).toMSecsSinceEpoch();
    // Starts at the largest value so that the first transaction seen replaces it.
    qint64 first = std::numeric_limits<qint64>::max();
    for (const Transaction &t : transactions) {
        const qint64 at = t.date().toMSecsSinceEpoch();
        // One row inside the month settles the question, whether it is income or spending. `first`
        // is therefore the true earliest date only once the loop has run to its end.
        if (at >= start && at < end)
            return std::nullopt;
        first = std::min(first, at);
    }
    // `end` is the first instant after the month, so equality still means the whole month precedes
    // the ledger. The second test catches months that have not begun yet.
    if (end <= first || start > Clock::now().toMSecsSinceEpoch())
        return QStringLiteral("No transactions in the ledger for ") + monthLabel(month) + QStringLiteral(".");
    return std::nullopt;
}

// Uses the same calendar zone as the month filter, so an instant near a month boundary is labelled
// with the month whose transactions were summed. The month name follows the default locale, even
// inside the English sentences.
QString SpendingQueryService::monthLabel(const QDateTime &date)
{
    return IcuFormat::date(date, u"MMMMyyyy", QLocale(), CalendarDates::current());
}

QString SpendingQueryService::categorySpending(const QList<Transaction> &transactions, const QDateTime &month,
                                               TransactionCategory category)
{
    if (std::optional<QString> none = noLedgerRows(transactions, month))
        return *none;
    Decimal total;
    qint64 count = 0;
    for (const Transaction &t : expenses(transactions, month)) {
        // Compares the optional itself, so a transaction without a category matches no category
        // asked for, `other` included.
        if (t.category() == category) {
            total += t.absoluteAmount();
            ++count;
        }
    }
    // The count decides, not the total, because it tells directly whether any transaction matched.
    if (count == 0)
        return QStringLiteral("No ") + categoryText(category) + QStringLiteral(" expenses in ") + monthLabel(month) + QStringLiteral(".");
    return categoryText(category) + QStringLiteral(" in ") + monthLabel(month) + QStringLiteral(": ") + money(total) + QStringLiteral(" across ")
        + QString::number(count) + (count == 1 ? QStringLiteral(" transaction.") : QStringLiteral(" transactions."));
}

QString SpendingQueryService::spendingSummary(const QList<Transaction> &transactions, const QDateTime &month)
{
    if (std::optional<QString> none = noLedgerRows(transactions, month))
        return *none;
    const QList<CategoryAmount> totals = categoryTotals(expenses(transactions, month));
    Decimal overall;
    // Summed over all categories before the cut to five. The percentages are thus shares of the
    // whole month, and the listed ones can add up to less than 100.
    for (const CategoryAmount &entry : totals)
        overall += entry.amount;
    // Ends here for an empty month, and also ensures that breakdownLine divides by a total above
    // zero.
    if (overall.signum() <= 0)
        return QStringLiteral("No expenses found for this month.");
    QStringList lines;
    for (const CategoryAmount &entry : ranked(totals).mid(0, 5))
        lines.append(breakdownLine(entry.category, entry.amount, overall));
    return QStringLiteral("Spending for ") + monthLabel(month) + QStringLiteral(": Total ") + money(overall) + QStringLiteral(". ") + lines.join(u", ");
}

QString SpendingQueryService::monthComparison(const QList<Transaction> &transactions, const QDateTime &month)
{
    if (std::optional<QString> none = noLedgerRows(transactions, month))
        return *none;
    const Decimal current = expenseTotal(expenses(transactions, month));
    const std::optional<QDateTime> previousDate = previousMonth(month);
    if (!previousDate)
        return QStringLiteral("Cannot calculate previous month.");
    const Decimal previous = expenseTotal(expenses(transactions, *previousDate));
    // A previous total of zero cannot serve as a base for a percentage. This covers both a month
    // without transactions and one that had only income.
    if (previous.signum() <= 0)
        return monthLabel(month) + QStringLiteral(": ") + money(current) + QStringLiteral(". No data for ") + monthLabel(*previousDate) + QStringLiteral(".");
    // With 90 now and 120 before, this is -30 of 120, so -25, and the sentence reads "25% less":
    // the word carries the sign and the number is printed without it. A change smaller than one
    // percent comes out as 0 and takes the "same as" wording.
    const qint64 p = wholePercent(current - previous, previous);
    const QString direction = p > 0 ? QStringLiteral("more") : p < 0 ? QStringLiteral("less") : QStringLiteral("same as");
    return monthLabel(month) + QStringLiteral(": ") + money(current) + QStringLiteral(", ") + monthLabel(*previousDate) + QStringLiteral(": ") + money(previous)
        + QStringLiteral(". ") + QString::number(std::abs(p)) + QStringLiteral("% ") + direction + QStringLiteral(".");
}

QString SpendingQueryService::topMerchants(const QList<Transaction> &transactions, const QDateTime &month, qint64 limit)
{
    if (std::optional<QString> none = noLedgerRows(transactions, month))
        return *none;
    // The limit is raised to at least zero because QList::mid reads a length of -1 as everything
    // to the end. A limit of zero or less thus keeps nothing and leads to the same sentence as an
    // empty month.
    const QList<MerchantAmount> kept = ranked(merchantTotals(expenses(transactions, month))).mid(0, std::max<qint64>(limit, 0));
    if (kept.isEmpty())
        return QStringLiteral("No expenses found for this month.");
    QStringList pieces;
    for (const MerchantAmount &entry : kept)
        pieces.append(entry.name + QStringLiteral(": ") + money(entry.amount));
    return QStringLiteral("Top merchants for ") + monthLabel(month) + QStringLiteral(": ") + pieces.join(u", ");
}

// Lists single transactions, so a merchant paid twice can appear twice, unlike in topMerchants.
QString SpendingQueryService::largestExpenses(const QList<Transaction> &transactions, const QDateTime &month, qint64 limit)
{
    if (std::optional<QString> none = noLedgerRows(transactions, month))
        return *none;
    QList<Transaction> kept = expenses(transactions, month);
    // Expenses carry negative amounts, so ascending order puts the largest first: -80 comes before
    // -20. Equal amounts keep their ledger order.
    std::stable_sort(kept.begin(), kept.end(), [](const Transaction &a, const Transaction &b) { return a.amount() < b.amount(); });
    kept = kept.mid(0, std::max<qint64>(limit, 0));
    if (kept.isEmpty())
        return QStringLiteral("No expenses found for this month.");
    QStringList pieces;
    for (const Transaction &t : kept)
        pieces.append((t.counterparty() ? *t.counterparty() : t.description()) + QStringLiteral(": ") + money(t.absoluteAmount()));
    return QStringLiteral("Largest expenses for ") + monthLabel(month) + QStringLiteral(": ") + pieces.join(u", ");
}

// Picks the handler for a fixed question. The subscription total takes no reference date, since it
// looks at the whole ledger rather than one month.
ChatMessage SpendingQueryService::answer(QuickInsightQuestion question, const QList<Transaction> &transactions,
                                         const QDateTime &referenceDate)
{
    switch (question) {
    case QuickInsightQuestion::topSpendingCategory: return topCategoryAnswer(transactions, referenceDate);
    case QuickInsightQuestion::monthOverMonth: return monthOverMonthAnswer(transactions, referenceDate);
    case QuickInsightQuestion::biggestExpense: return biggestExpenseAnswer(transactions, referenceDate);
    case QuickInsightQuestion::restaurantSpending:
        return categoryAnswer(TransactionCategory::restaurants, transactions, referenceDate);
    case QuickInsightQuestion::subscriptionTotal: return subscriptionTotalAnswer(transactions);
    case QuickInsightQuestion::savingsRate: return savingsRateAnswer(transactions, referenceDate);
    case QuickInsightQuestion::dailyAverage: return dailyAverageAnswer(transactions, referenceDate);
    case QuickInsightQuestion::forecastEndOfMonth: return forecastAnswer(transactions, referenceDate);
    }
    // Reached only by a value that matches none of the cases; every case above returns.
    return assistantMessage(L10n::insight_not_enough_data());
}

ChatMessage SpendingQueryService::topCategoryAnswer(const QList<Transaction> &transactions,
                                                    const QDateTime &referenceDate)
{
    const QList<CategoryAmount> totals = categoryTotals(expenses(transactions, referenceDate));
    if (totals.isEmpty())
        return assistantMessage(L10n::insight_no_expenses());
    Decimal overall;
    for (const CategoryAmount &entry : totals)
        overall += entry.amount;
    const QList<CategoryAmount> ranking = ranked(totals);
    // Keeps the fraction for the detail, while the sentence below uses the whole percentage. With
    // a total of zero each share is 0.
    const auto share = [&](const Decimal &amount) {
        return overall.signum() > 0 ? (amount.dividedBy(overall).value_or(Decimal()) * Decimal(100)).toDouble() : 0.0;
    };
    QList<InsightDetail::CategoryShare> shares;
    // At most five categories go into the detail, but each share is measured against the full
    // month.
    for (const CategoryAmount &entry : ranking.mid(0, 5))
        shares.append({entry.category, entry.amount, share(entry.amount)});
    // first() needs a non-empty list, which the early return on empty totals guarantees.
    const CategoryAmount &top = ranking.first();
    return assistantMessage(L10n::insight_top_category(categoryText(top.category), money(top.amount),
                                                       overall.signum() > 0 ? wholePercent(top.amount, overall) : 0,
                                                       monthLabel(referenceDate)),
                            InsightDetail::categoryBreakdown(shares));
}

// The chat counterpart of monthComparison. The detail holds the signed change with its fraction,
// while the sentence gets a positive whole number and leaves the direction to the chosen text.
ChatMessage SpendingQueryService::monthOverMonthAnswer(const QList<Transaction> &transactions,
                                                       const QDateTime &referenceDate)
{
    const Decimal current = expenseTotal(expenses(transactions, referenceDate));
    const std::optional<QDateTime> previousDate = previousMonth(referenceDate);
    if (!previousDate)
        return assistantMessage(L10n::insight_no_comparison());
    const Decimal previous = expenseTotal(expenses(transactions, *previousDate));
    const QString label = monthLabel(referenceDate);
    if (previous.signum() <= 0)
        return assistantMessage(L10n::insight_current_month_only(money(current), label));
    const InsightDetail detail = InsightDetail::monthComparison(current, previous, changePercent(current, previous));
    // The direction comes from the exact difference, not from the whole percentage. A rise from
    // 1000 to 1004 is therefore still reported as up, with 0 percent.
    const int direction = (current - previous).signum();
    const qint64 whole = std::abs(wholePercent(current - previous, previous));
    const QString previousLabel = monthLabel(*previousDate);
    if (direction > 0)
        return assistantMessage(
            L10n::insight_spending_up(whole, money(current), label, money(previous), previousLabel), detail);
    if (direction < 0)
        return assistantMessage(
            L10n::insight_spending_down(whole, money(current), label, money(previous), previousLabel), detail);
    return assistantMessage(L10n::insight_spending_same(money(current), label), detail);
}

ChatMessage SpendingQueryService::biggestExpenseAnswer(const QList<Transaction> &transactions,
                                                       const QDateTime &referenceDate)
{
    const QList<Transaction> monthExpenses = expenses(transactions, referenceDate);
    if (monthExpenses.isEmpty())
        return assistantMessage(L10n::insight_no_expenses());
    // Points into the local list, which must stay unchanged until the message is built.
    const Transaction *biggest = &monthExpenses.first();
    for (const Transaction &t : monthExpenses) {
        // Amounts are negative, so the smallest is the biggest expense. The strict comparison
        // keeps the earliest of equal ones, the same choice largestExpenses puts first.
        if (t.amount() < biggest->amount())
            biggest = &t;
    }
    const QString label = biggest->counterparty() ? *biggest->counterparty() : biggest->description();
    return assistantMessage(L10n::insight_biggest_expense(label, money(biggest->absoluteAmount()), monthLabel(referenceDate)),
                            InsightDetail::singleValue(label, biggest->absoluteAmount()));
}

ChatMessage SpendingQueryService::categoryAnswer(TransactionCategory category, const QList<Transaction> &transactions,
                                                 const QDateTime &referenceDate)
{
    // Collected in a list because the sentence needs both the sum and the number of transactions.
    QList<Transaction> matching;
    for (const Transaction &t : expenses(transactions, referenceDate)) {
        if (t.category() == category)
            matching.append(t);
    }
    const QString name = categoryText(category);
    if (matching.isEmpty())
        return assistantMessage(L10n::insight_no_category_spending(name, monthLabel(referenceDate)));
    const Decimal total = expenseTotal(matching);
    return assistantMessage(L10n::insight_category_spending(money(total), name, monthLabel(referenceDate), matching.size()),
                            InsightDetail::singleValue(name, total));
}

// Searches the whole ledger for recurring series, as a repeating payment cannot be recognised
// within one month. The sentence gives the combined cost per month, whereas the detail lists the
// average amount of a single payment for up to five series.
ChatMessage SpendingQueryService::subscriptionTotalAnswer(const QList<Transaction> &transactions)
{
    QList<RecurringTransaction> kept;
    for (const RecurringTransaction &series : RecurringTransactionDetector({3, 0.6, 2.0}).detect(transactions, Clock::now())) {
        // A negative average marks money going out, so recurring income such as a salary is
        // dropped, as are series no longer active.
        if (series.isActive() && series.averageAmount().signum() < 0)
            kept.append(series);
    }
    if (kept.isEmpty())
        return assistantMessage(L10n::insight_no_subscriptions());
    Decimal monthly;
    for (const RecurringTransaction &series : kept) {
        const Decimal average = series.averageAmount();
        Decimal equivalent;
        // Brings each rhythm to a monthly figure through the number of payments in a year. A
        // weekly average of -12 gives -12 × 52 / 12 = -52, and a yearly one of -120 gives -10.
        // Adding the magnitudes afterwards makes that 52 and 10.
        switch (series.frequency()) {
        case RecurrenceFrequency::weekly: equivalent = (average * Decimal(52)).dividedBy(Decimal(12)).value_or(Decimal()); break;
        case RecurrenceFrequency::biWeekly: equivalent = (average * Decimal(26)).dividedBy(Decimal(12)).value_or(Decimal()); break;
        case RecurrenceFrequency::monthly: equivalent = average; break;
        case RecurrenceFrequency::quarterly: equivalent = average.dividedBy(Decimal(3)).value_or(Decimal()); break;
        case RecurrenceFrequency::yearly: equivalent = average.dividedBy(Decimal(12)).value_or(Decimal()); break;
        }
        monthly += equivalent.abs();
    }
    // Orders by the size of one payment, not by its monthly equivalent: a yearly 120 precedes a
    // monthly 15, although it adds only 10 to the monthly total.
    std::stable_sort(kept.begin(), kept.end(), [](const RecurringTransaction &a, const RecurringTransaction &b) {
        return a.averageAmount().abs() > b.averageAmount().abs();
    });
    QList<InsightDetail::MerchantAmount> merchants;
    for (const RecurringTransaction &series : kept.mid(0, 5))
        merchants.append({series.counterpartyKey(), series.averageAmount().abs()});
    return assistantMessage(L10n::insight_subscription_total(money(monthly), kept.size()),
                            InsightDetail::topMerchants(merchants));
}

// Reads income and spending from the same filtered month in one pass. A transaction that counts as
// neither leaves the rate untouched.
ChatMessage SpendingQueryService::savingsRateAnswer(const QList<Transaction> &transactions,
                                                    const QDateTime &referenceDate)
{
    const QList<Transaction> month = SpendingQueryService::transactions(transactions, referenceDate);
    Decimal income;
    QList<Transaction> monthExpenses;
    for (const Transaction &t : month) {
        if (t.countsAsIncome())
            income += t.amount();
        if (t.countsAsSpending())
            monthExpenses.append(t);
    }
    const QString label = monthLabel(referenceDate);
    // Income is the base of the percentage, so without any there is no rate to give.
    if (income.signum() <= 0)
        return assistantMessage(L10n::insight_no_income(label));
    const Decimal saved = income - expenseTotal(monthExpenses);
    // Income of 2000 and spending of 1500 leave 500, a rate of 25 percent. Spending of 2500 leaves
    // -500, so the text for a shortfall gets 25 and 500 without their signs. Breaking even counts
    // as positive, with 0 percent.
    if (saved.signum() >= 0)
        return assistantMessage(L10n::insight_savings_rate_positive(wholePercent(saved, income), money(saved), label));
    return assistantMessage(
        L10n::insight_savings_rate_negative(std::abs(wholePercent(saved, income)), money(saved.abs()), label));
}

ChatMessage SpendingQueryService::dailyAverageAnswer(const QList<Transaction> &transactions,
                                                     const QDateTime &referenceDate)
{
    const QTimeZone calendar = CalendarDates::current();
    const Decimal total = expenseTotal(expenses(transactions, referenceDate));
    const QDateTime now = Clock::now();
    int days;
    // The running month is divided by the days up to and including today, as the rest has yet to
    // come: 340 spent by the 17th is 20 a day. Any other month is divided by its full length.
    if (CalendarDates::isSameMonth(referenceDate, now, calendar))
        days = std::max(1, CalendarDates::localDate(now, calendar).day());
    else
        days = CalendarDates::daysInMonth(referenceDate, calendar);
    // Only the result of daysInMonth can trigger this, since the other branch is at least 1. It
    // keeps the divisor below above zero.
    if (days <= 0)
        days = 30;
    const Decimal average = total.dividedBy(Decimal(days)).value_or(Decimal());
    return assistantMessage(L10n::insight_daily_average(money(average), monthLabel(referenceDate), days));
}

ChatMessage SpendingQueryService::forecastAnswer(const QList<Transaction> &transactions, const QDateTime &referenceDate)
{
    const SpendingForecast forecast = SpendingForecastService(3).forecast(transactions, referenceDate);
    // The amounts in the forecast are used only after this flag has been checked.
    if (!forecast.hasEnoughData)
        return assistantMessage(L10n::insight_not_enough_data());
    // The expected recurring and variable parts are merged into one remaining amount, so the
    // sentence shows projected, spent and still expected.
    return assistantMessage(L10n::insight_forecast(money(forecast.projectedTotal), monthLabel(referenceDate),
                                                   money(forecast.actualSpentSoFar),
                                                   money(forecast.expectedRemainingRecurring
                                                         + forecast.expectedRemainingVariable)));
}

// Selects exactly as topMerchants does, including the handling of a limit below one, but without
// the check for a month outside the ledger. answer does not lead here; it is called with its own
// limit.
ChatMessage SpendingQueryService::topMerchantsAnswer(const QList<Transaction> &transactions,
                                                     const QDateTime &referenceDate, qint64 limit)
{
    const QList<MerchantAmount> kept =
        ranked(merchantTotals(expenses(transactions, referenceDate))).mid(0, std::max<qint64>(limit, 0));
    if (kept.isEmpty())
        return assistantMessage(L10n::insight_no_expenses());
    QStringList pieces;
    QList<InsightDetail::MerchantAmount> merchants;
    // Text and detail are filled from the same entries in the same order, so they agree on names
    // and amounts.
    for (const MerchantAmount &entry : kept) {
        pieces.append(entry.name + QStringLiteral(": ") + money(entry.amount));
        merchants.append({entry.name, entry.amount});
    }
    return assistantMessage(L10n::insight_top_merchants(monthLabel(referenceDate), pieces.join(u", ")),
                            InsightDetail::topMerchants(merchants));
}
