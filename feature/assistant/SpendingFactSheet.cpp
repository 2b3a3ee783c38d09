/*
 * Boils a transaction list down to localised text lines about one month, with a short history of
 * the months before it. build() makes one pass that puts the transactions into buckets by calendar
 * month, then appends the sections in a fixed order; the recurring charges are the exception and
 * read the whole list. The row helpers group a bucket by name and sort it largest first, and
 * build() cuts the long lists to the limits below. Names taken from the data pass through
 * promptField() before they reach a line, and amounts through money().
 */
#include "assistant/SpendingFactSheet.h"

#include "analysis/MonthComparison.h"
#include "analysis/RecurrenceFrequency.h"
#include "analysis/RecurringTransactionDetector.h"
#include "assistant/PromptText.h"
#include "core/Clock.h"
#include "localization/IcuFormat.h"
#include "localization/L10n.h"
#include "localization/MoneyText.h"

#include <QLocale>

#include <algorithm>
#include <functional>

namespace {

// The limits cap the printed rows, not the sums: with 30 spending categories 25 are listed, but
// their shares are still taken of the total of all 30.
constexpr qsizetype categoryLimit = 25;
constexpr qsizetype largestLimit = 15;
constexpr qsizetype merchantLimit = 15;
constexpr qsizetype recurringLimit = 20;
constexpr qsizetype historyCategoryLimit = 5;

const QString itemIndent = QStringLiteral("  ");
// Deeper than itemIndent, so that an earlier month's categories read as belonging to the month row
// above them.
const QString subIndent = QStringLiteral("      ");

QString money(const Decimal &amount)
{
    return MoneyText::euroFormatted(amount);
}

// Groups in the order they first appear, then sorted by total (stable), so equal totals
// keep that order.
QList<SpendingFactSheet::Row> grouped(const QList<Transaction> &transactions,
                                      const std::function<std::optional<QString>(const Transaction &)> &nameOf)
{
    QList<SpendingFactSheet::Row> rows;
    QHash<QString, qsizetype> index;
    for (const Transaction &t : transactions) {
        // `nameOf` both filters and names: no value leaves the transaction out of the rows and
        // their counts.
        const std::optional<QString> name = nameOf(t);
        if (!name)
            continue;
        // The name's text is the key, so two categories or merchants that end up with the same
        // text share one row.
        auto it = index.constFind(*name);
        if (it == index.constEnd()) {
            it = index.insert(*name, rows.size());
            rows.append({*name, {}, 0});
        }
        // The index holds positions rather than pointers, because appending to `rows` may move its
        // elements.
        SpendingFactSheet::Row &row = rows[*it];
        row.total += t.absoluteAmount();
        ++row.count;
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const SpendingFactSheet::Row &a, const SpendingFactSheet::Row &b) { return a.total > b.total; });
    return rows;
}

// Gives no value in two cases: the transaction has no raw category, or its raw category resolves
// to nothing. The grouping helpers then skip the transaction, while the list of largest expenses
// puts the uncategorised word in its place.
std::optional<QString> categoryName(const Transaction &t, const QList<CustomCategory> &customCategories)
{
    if (!t.categoryRawValue())
        return std::nullopt;
    const std::optional<AnyCategory> category = t.resolvedCategory(customCategories);
    if (!category)
        return std::nullopt;
    return promptField(category->displayName());
}

// Only white space starts a new word, and the other letters are lowered: "city-gym ANTWERP"
// becomes "City-gym Antwerp".
QString titleCased(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool wordStart = true;
    for (const QChar c : text) {
        if (c.isSpace()) {
            out.append(c);
            wordStart = true;
        } else {
            out.append(wordStart ? c.toUpper() : c.toLower());
            wordStart = false;
        }
    }
    return out;
}

// One calendar month as a half-open range in milliseconds since the epoch, so neighbouring months
// share a boundary without overlapping.
struct MonthSpan
{
    qint64 start = 0;
    qint64 end = 0;  // exclusive
    bool exists = false;
    // A moment inside the month, kept for its label.
    QDateTime anchor;
};

// Counts `offset` months back from `month`, which may be any moment in its month: from 15 March,
// offset 2 gives 1 January up to but not including 1 February.
MonthSpan spanBack(const QDateTime &month, int offset, const QTimeZone &calendar)
{
    const std::optional<QDateTime> anchor =
        offset == 0 ? std::optional(month) : CalendarDates::adding(month, CalendarDates::Component::month, -offset, calendar);
    // A month that cannot be computed keeps `exists` false, so it takes in no transactions and the
    // history passes over it.
    if (!anchor || !anchor->isValid())
        return {};
    return {CalendarDates::startOfMonth(*anchor, calendar).toMSecsSinceEpoch(),
            CalendarDates::startOfNextMonth(*anchor, calendar).toMSecsSinceEpoch(), true, *anchor};
}

} // namespace

QList<SpendingFactSheet::Row> SpendingFactSheet::spendingByCategory(const QList<Transaction> &transactions,
                                                                    const QList<CustomCategory> &customCategories)
{
    // Spending without a category name is left out here; build() reports what has no raw category
    // on a line of its own.
    return grouped(transactions, [&](const Transaction &t) -> std::optional<QString> {
        return t.countsAsSpending() ? categoryName(t, customCategories) : std::nullopt;
    });
}

QList<SpendingFactSheet::Row> SpendingFactSheet::incomeByCategory(const QList<Transaction> &transactions,
                                                                  const QList<CustomCategory> &customCategories)
{
    return grouped(transactions, [&](const Transaction &t) -> std::optional<QString> {
        return t.countsAsIncome() ? categoryName(t, customCategories) : std::nullopt;
    });
}

QList<SpendingFactSheet::Row> SpendingFactSheet::topMerchants(const QList<Transaction> &transactions)
{
    return grouped(transactions, [](const Transaction &t) -> std::optional<QString> {
        return t.countsAsSpending() ? std::optional(promptField(t.merchantKey())) : std::nullopt;
    });
}

// Does its own grouping instead of using grouped(), as each row carries two sums. Rows are ordered
// by spending alone, so an account with income only comes after those that spent.
QList<SpendingFactSheet::AccountRow> SpendingFactSheet::accountRows(const QList<Transaction> &transactions,
                                                                    const QHash<QUuid, QString> &accountNames)
{
    QList<AccountRow> rows;
    QHash<QString, qsizetype> index;
    for (const Transaction &t : transactions) {
        const bool income = t.countsAsIncome();
        const bool spending = t.countsAsSpending();
        // Checked before the row is made, so an account whose transactions count as neither gets
        // no row.
        if (!income && !spending)
            continue;
        const std::optional<QUuid> accountId = t.accountId();
        if (!accountId)
            continue;
        // `accountNames` also decides which accounts appear: an account missing from it is
        // skipped.
        const auto named = accountNames.constFind(*accountId);
        if (named == accountNames.constEnd())
            continue;
        const QString name = promptField(*named);
        // Rows are keyed by name, not by id, so accounts with the same name are added together.
        auto it = index.constFind(name);
        if (it == index.constEnd()) {
            it = index.insert(name, rows.size());
            rows.append({name, {}, {}});
        }
        (income ? rows[*it].income : rows[*it].spending) += t.absoluteAmount();
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const AccountRow &a, const AccountRow &b) { return a.spending > b.spending; });
    return rows;
}

// Takes a fraction, not a percentage: 0.25 stands for a quarter.
QString SpendingFactSheet::percentText(double fraction)
{
    return IcuFormat::percent(fraction, QLocale());
}

// Halves go to the even number: 1 of 8 is 12.5 and gives 12, 3 of 8 is 37.5 and gives 38. When the
// division or the conversion yields no value, the result is 0.
qint64 SpendingFactSheet::wholePercent(const Decimal &part, const Decimal &whole)
{
    const std::optional<Decimal> ratio = part.dividedBy(whole);
    if (!ratio)
        return 0;
    return (*ratio * Decimal(100)).toInt64(RoundingMode::halfEven).value_or(0);
}

QString SpendingFactSheet::monthLabel(const QDateTime &date, const QTimeZone &calendar)
{
    return IcuFormat::date(date, u"MMMMy", L10n::activeLocale(), calendar);
}

// Needs the same `calendar` as the month spans; in another zone a transaction just after midnight
// on the 1st could show a day of the month before.
QString SpendingFactSheet::shortDate(const QDateTime &date, const QTimeZone &calendar)
{
    return IcuFormat::date(date, u"dMMM", L10n::activeLocale(), calendar);
}

// Without full depth the sheet holds the month's totals, the comparison, the spending categories,
// the uncategorised line and one row per earlier month; the other sections are left out.
SpendingFactSheet SpendingFactSheet::build(const QList<Transaction> &transactions, const QDateTime &month,
                                           const std::optional<QString> &scopeLabel,
                                           const QHash<QUuid, QString> &accountNames,
                                           const QList<CustomCategory> &customCategories, int historyMonths,
                                           Depth depth, const QTimeZone &calendar)
{
    const bool full = depth == Depth::full;
    // A negative history counts as none.
    const int history = std::max(historyMonths, 0);

    // One pass sorts the transactions into the month (0), the previous month (1) and
    // the earlier months (1...history).
    const int spanCount = std::max(history, 1) + 1;
    // There are at least two spans, because the comparison needs the previous month even when no
    // history is asked for: a history of 0 or 1 gives two, a history of 3 gives four.
    QList<MonthSpan> spans;
    spans.reserve(spanCount);
    for (int offset = 0; offset < spanCount; ++offset)
        spans.append(spanBack(month, offset, calendar));
    QList<QList<Transaction>> buckets(spanCount);
    for (const Transaction &t : transactions) {
        const qint64 at = t.date().toMSecsSinceEpoch();
        for (int i = 0; i < spanCount; ++i) {
            // The end is exclusive, so a transaction at midnight on the 1st belongs to the month
            // that begins. What lies outside the spans lands in no bucket.
            if (spans[i].exists && at >= spans[i].start && at < spans[i].end) {
                buckets[i].append(t);
                break;
            }
        }
    }
    // References into `buckets`, which must not be resized from here on.
    const QList<Transaction> &current = buckets[0];
    const QList<Transaction> &previous = buckets[1];

    const Decimal income = MonthComparison::incomeTotal(current);
    const Decimal spending = MonthComparison::spendingTotal(current);
    const Decimal previousSpending = MonthComparison::spendingTotal(previous);

    SpendingFactSheet sheet;
    sheet.month = month;
    QStringList &lines = sheet.lines;

    lines.append(L10n::facts_month(monthLabel(month, calendar)));
    // Only names the scope. Nothing here filters by it, so the caller passes transactions already
    // limited to that account.
    lines.append(scopeLabel ? L10n::facts_scope_account(promptField(*scopeLabel)) : L10n::facts_scope_all());
    // Counts the whole bucket, including transactions that are neither income nor spending.
    lines.append(L10n::facts_transaction_count(current.size()));
    lines.append(L10n::facts_income(money(income)));
    lines.append(L10n::facts_spending(money(spending)));
    lines.append(L10n::facts_net(money(income - spending)));

    // A percentage of zero spending has no meaning, hence the separate text.
    if (previousSpending.isZero()) {
        lines.append(L10n::facts_vs_last_month_none());
    } else {
        const Decimal change = spending - previousSpending;
        // The sign goes into the choice of wording, so the percentage is taken of absolute values.
        // From 120 to 90 the change is -30, which gives 25, then 0.25, and the "less" text.
        // Unchanged spending reads as 0% more.
        const double whole = double(wholePercent(change.abs(), previousSpending.abs())) / 100.0;
        lines.append(change.signum() >= 0 ? L10n::facts_vs_last_month_more(percentText(whole))
                                          : L10n::facts_vs_last_month_less(percentText(whole)));
    }

    const QList<Row> categories = spendingByCategory(current, customCategories);
    if (categories.isEmpty()) {
        lines.append(L10n::facts_no_spending());
    } else {
        // Shares are of the categorised spending, not of all spending: with categories of 60 and
        // 20 and another 20 uncategorised, the rows show 75% and 25%.
        Decimal categorisedTotal;
        for (const Row &row : categories)
            categorisedTotal += row.total;
        lines.append(L10n::facts_by_category());
        for (qsizetype i = 0; i < std::min(categories.size(), categoryLimit); ++i) {
            const Row &row = categories[i];
            QString line = itemIndent + L10n::facts_category_row(row.name, money(row.total), row.count);
            if (categorisedTotal.signum() > 0)
                line += u' ' + L10n::facts_share_of_spending(
                            percentText(double(wholePercent(row.total, categorisedTotal)) / 100.0));
            lines.append(line);
        }
    }

    // A copy of the month's spending, so that sorting it later leaves the order of `current`
    // alone, on which ties between merchants depend.
    QList<Transaction> spendingLines;
    Decimal uncategorised;
    qint64 uncategorisedCount = 0;
    for (const Transaction &t : current) {
        if (!t.countsAsSpending())
            continue;
        spendingLines.append(t);
        if (!t.categoryRawValue()) {
            uncategorised += t.absoluteAmount();
            ++uncategorisedCount;
        }
    }
    if (uncategorisedCount > 0)
        lines.append(L10n::facts_uncategorised(money(uncategorised), uncategorisedCount));

    if (full) {
        const QList<Row> incomeRows = incomeByCategory(current, customCategories);
        if (!incomeRows.isEmpty()) {
            lines.append(L10n::facts_income_by_category());
            for (qsizetype i = 0; i < std::min(incomeRows.size(), categoryLimit); ++i)
                lines.append(itemIndent
                             + L10n::facts_category_row(incomeRows[i].name, money(incomeRows[i].total), incomeRows[i].count));
        }

        if (!spendingLines.isEmpty()) {
            std::stable_sort(spendingLines.begin(), spendingLines.end(), [](const Transaction &a, const Transaction &b) {
                return a.absoluteAmount() > b.absoluteAmount();
            });
            lines.append(L10n::facts_largest());
            for (qsizetype i = 0; i < std::min(spendingLines.size(), largestLimit); ++i) {
                const Transaction &t = spendingLines[i];
                lines.append(itemIndent
                             + L10n::facts_transaction_row(shortDate(t.date(), calendar), promptField(t.merchantKey()),
                                                           money(t.absoluteAmount()),
                                                           categoryName(t, customCategories)
                                                               .value_or(L10n::facts_uncategorised_word())));
            }
        }

        const QList<Row> merchants = topMerchants(current);
        if (!merchants.isEmpty()) {
            lines.append(L10n::facts_top_merchants());
            for (qsizetype i = 0; i < std::min(merchants.size(), merchantLimit); ++i)
                lines.append(itemIndent
                             + L10n::facts_category_row(merchants[i].name, money(merchants[i].total), merchants[i].count));
        }

        const QList<AccountRow> accounts = accountRows(current, accountNames);
        // A breakdown needs two accounts with income or spending this month, however many
        // `accountNames` holds.
        if (accounts.size() >= 2) {
            lines.append(L10n::facts_by_account());
            for (const AccountRow &row : accounts)
                lines.append(itemIndent + L10n::facts_account_row(row.name, money(row.income), money(row.spending)));
        }

        QList<RecurringTransaction> charges;
        // The detector gets the whole list, since a series only shows across months, and it works
        // from the present moment, not from `month`.
        for (const RecurringTransaction &series :
             RecurringTransactionDetector({3, 0.6, 2.0}).detectShared(transactions, Clock::now(), calendar)) {
            // A negative average is money going out, so recurring income such as a salary stays
            // off the list. The amounts are then sorted and shown without their sign.
            if (series.isActive() && series.averageAmount().signum() < 0)
                charges.append(series);
        }
        if (!charges.isEmpty()) {
            std::stable_sort(charges.begin(), charges.end(), [](const RecurringTransaction &a, const RecurringTransaction &b) {
                return a.averageAmount().abs() > b.averageAmount().abs();
            });
            lines.append(L10n::facts_recurring());
            for (qsizetype i = 0; i < std::min(charges.size(), recurringLimit); ++i) {
                const RecurringTransaction &series = charges[i];
                lines.append(itemIndent
                             + L10n::facts_recurring_row(promptField(titleCased(series.counterpartyKey())),
                                                         money(series.averageAmount().abs()),
                                                         displayName(series.frequency()).toLower(),
                                                         shortDate(series.nextExpectedDate(), calendar)));
            }
        }
    }

    QList<HistoryEntry> entries;
    // Starts at the previous month and goes back, so the newest comes first. A month without
    // transactions gets no entry and so does not weigh on the average below.
    for (int offset = 1; offset <= history; ++offset) {
        const QList<Transaction> &earlier = buckets[offset];
        if (!spans[offset].exists || earlier.isEmpty())
            continue;
        HistoryEntry entry;
        entry.label = monthLabel(spans[offset].anchor, calendar);
        entry.income = MonthComparison::incomeTotal(earlier);
        entry.spending = MonthComparison::spendingTotal(earlier);
        entry.net = entry.income - entry.spending;
        // Otherwise the list stays empty and the loop that prints the categories adds nothing.
        if (full)
            entry.topCategories = spendingByCategory(earlier, customCategories).mid(0, historyCategoryLimit);
        entries.append(entry);
    }
    if (!entries.isEmpty()) {
        lines.append(L10n::facts_earlier_months());
        for (const HistoryEntry &entry : entries) {
            lines.append(itemIndent
                         + L10n::facts_month_row(entry.label, money(entry.income), money(entry.spending), money(entry.net)));
            for (const Row &row : entry.topCategories)
                lines.append(subIndent + row.name + QStringLiteral(": ") + money(row.total));
        }
    }
    // With one entry the average would only repeat that month's row.
    if (full && entries.size() >= 2) {
        Decimal incomeSum;
        Decimal spendingSum;
        for (const HistoryEntry &entry : entries) {
            incomeSum += entry.income;
            spendingSum += entry.spending;
        }
        // Divides by the months that have an entry, not by `historyMonths`: with a history of 3,
        // one empty month and spending of 1000 and 2000 in the others, the average is 1500 over 2
        // months. The sheet's own month is not part of it.
        const Decimal count(qint64(entries.size()));
        lines.append(L10n::facts_average(entries.size(), money(incomeSum.dividedBy(count).value_or(Decimal())),
                                         money(spendingSum.dividedBy(count).value_or(Decimal()))));
    }
    return sheet;
}
