/*
 * Answers questions about spending with ready-made sentences in the language shown, without a
 * language model. A question becomes an intent and the instruction lines are read as a fact sheet;
 * the sheet answers where it holds the figures, and the spending tools step in for other months or
 * details, or answer alone when there is no sheet. Both paths end in the same sentence builders.
 * The tools return English sentences that regular expressions take apart, so their wording and the
 * patterns here must change together. Months are passed around as offsets back from the month in
 * view.
 */
#include "assistant/SpendingAnswerModel.h"

#include "assistant/FactSheetReading.h"
#include "assistant/QuestionIntent.h"
#include "assistant/SpendingFactSheet.h"
#include "assistant/SpendingQueryService.h"
#include "assistant/SpendingTools.h"
#include "core/CalendarDates.h"
#include "localization/L10n.h"
#include "localization/L10nBundle.h"
#include "localization/MoneyText.h"

#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace {

using Kind = QuestionIntent::Kind;
using Amount = FactSheetReading::Amount;

// The earlier months the Ask-AI section puts on its fact sheet.
constexpr int sheetHistoryMonths = 6;
// Categories the fact sheet lists at most, for the month in view and an earlier one.
constexpr qsizetype sheetCategoryRows = 25;
// The two row limits also tell whether a list is complete: figuresAt takes a list shorter than its
// limit as holding every category, so both must equal the limits the sheet is written with.
constexpr qsizetype sheetEarlierCategoryRows = 5;
constexpr qsizetype nextCategories = 4;
constexpr qsizetype listedBills = 3;
constexpr qint64 biggestMerchants = 3;
// The largest payments an answer lists.
constexpr qint64 listedLargest = 5;

// An amount as the texts write it, such as `€ 1.234,56`: dots between thousands, a comma and two
// decimals, an optional minus after the euro sign. It has no capturing group of its own, so the
// group numbers in the longer patterns built from it count their own parentheses alone.
const QString moneyPattern = QStringLiteral("\u20ac[\u00a0 ]?-?[0-9]{1,3}(?:\\.[0-9]{3})*,[0-9]{2}");

QString money(const Decimal &amount)
{
    return MoneyText::euroFormatted(amount);
}

QString percentText(qint64 percent)
{
    return SpendingFactSheet::percentText(double(percent) / 100.0);
}

QString language()
{
    return L10nBundle::module().preferredLocalization();
}

QString sentences(const QStringList &parts)
{
    return parts.join(u' ');
}

// --- answers shared by both sessions ---

QString categoryAnswer(TransactionCategory category, const std::optional<Amount> &row, const QString &label)
{
    // Three outcomes: no row means nothing spent, a count above 0 gives the sentence with the
    // number of transactions, and a count of 0 means the number is not known, as in the amounts
    // that amountsOf reads.
    const QString name = displayName(category);
    if (!row)
        return L10n::insight_no_category_spending(name, label);
    if (row->count > 0)
        return L10n::insight_category_spending(money(row->total), name, label, row->count);
    return L10n::ai_local_category_spent(money(row->total), name, label);
}

QString previousCategorySentence(const std::optional<Amount> &row, const QString &label)
{
    return row ? L10n::ai_local_category_before(label, money(row->total)) : L10n::ai_local_category_before_none(label);
}

QString amountList(const QList<Amount> &amounts, qsizetype limit);

// Largest first; the share of each taken of `shareOf` (the sheet's: categorised spending),
// else of `total`, every category's spending. Where the merchants are given (the money
// asked where it went), they follow the top category instead of the next categories.
QString breakdownAnswer(const QList<Amount> &ranked, const Decimal &total, const QString &label,
                        const std::optional<QList<Amount>> &merchants = std::nullopt,
                        std::optional<Decimal> shareOf = std::nullopt)
{
    if (total.signum() <= 0)
        return L10n::ai_local_no_spending(label);
    // The base is never zero here, since `total` was found positive above. With € 1.000 spent, €
    // 200 of it uncategorised, the shares are taken of € 800: a top category of € 400 is 50%,
    // while the closing sentence still names € 1.000.
    const Decimal base = shareOf && shareOf->signum() > 0 ? *shareOf : total;
    QStringList parts;
    if (!ranked.isEmpty()) {
        const Amount &top = ranked.first();
        parts.append(L10n::insight_top_category(top.name, money(top.total), SpendingFactSheet::wholePercent(top.total, base),
                                                label));
    }
    if (merchants && !merchants->isEmpty()) {
        parts.append(L10n::insight_top_merchants(label, amountList(*merchants, biggestMerchants)));
    } else if (!ranked.isEmpty()) {
        QStringList next;
        for (qsizetype i = 1; i < std::min(ranked.size(), nextCategories + 1); ++i)
            next.append(L10n::ai_local_share_item(ranked[i].name, money(ranked[i].total),
                                                  percentText(SpendingFactSheet::wholePercent(ranked[i].total, base))));
        if (!next.isEmpty())
            parts.append(L10n::ai_local_breakdown_next(next.join(QStringLiteral(", "))));
    }
    parts.append(L10n::ai_local_spending_total(money(total), label));
    return sentences(parts);
}

QString amountList(const QList<Amount> &amounts, qsizetype limit)
{
    QStringList items;
    for (qsizetype i = 0; i < std::min(amounts.size(), limit); ++i)
        items.append(L10n::ai_local_amount_item(amounts[i].name, money(amounts[i].total)));
    return items.join(QStringLiteral(", "));
}

QString comparisonAnswer(const Decimal &current, const QString &label, const Decimal &previous, const QString &previousLabel)
{
    if (previous.signum() <= 0)
        return L10n::insight_current_month_only(money(current), label);
    if (current == previous)
        return L10n::insight_spending_same(money(current), label);
    // The sheet's own rounding: the answer says the figure the sheet does.
    const qint64 whole = SpendingFactSheet::wholePercent((current - previous).abs(), previous);
    // The direction lies in the choice of sentence, as `whole` comes from the absolute difference:
    // a rise from € 100 to € 120 and a fall from € 100 to € 80 both give 20.
    return current > previous
        ? L10n::insight_spending_up(whole, money(current), label, money(previous), previousLabel)
        : L10n::insight_spending_down(whole, money(current), label, money(previous), previousLabel);
}

// Both figures must be for the same month. An income of € 2.000 with € 1.500 spent leaves € 500, a
// rate of 25%; with € 2.300 spent, the € 300 too much gives 15% in the negative sentence, which
// gets the amount without its sign. Without income there is no base for a rate.
QString incomeAnswer(const Decimal &income, const Decimal &spending, const QString &label)
{
    if (income.signum() <= 0)
        return L10n::insight_no_income(label);
    const Decimal saved = income - spending;
    const qint64 whole = SpendingFactSheet::wholePercent(saved.abs(), income);
    return sentences({L10n::ai_local_income(label, money(income), money(spending)),
                      saved.signum() >= 0 ? L10n::insight_savings_rate_positive(whole, money(saved), label)
                                : L10n::insight_savings_rate_negative(whole, money(saved.abs()), label)});
}

// The largest expenses first; the next ones after it, five in all.
QString biggestAnswer(const QList<Amount> &largest, const QString &label)
{
    // `largest` must not be empty, as its first entry is read unchecked; both callers return
    // before this when they have no expenses.
    QStringList parts{L10n::insight_biggest_expense(largest.first().name, money(largest.first().total), label)};
    const QList<Amount> next = largest.mid(1, listedLargest - 1);
    if (!next.isEmpty())
        parts.append(L10n::ai_local_breakdown_next(amountList(next, next.size())));
    return sentences(parts);
}

class Tools;
QString answerByTools(const Tools &tools, const QuestionIntent &intent, int offset, std::optional<int> against);
std::optional<QString> noLedgerRowsWithTools(const Tools &tools, int offset);
std::optional<QList<Amount>> merchantsWithToolsOf(const Tools &tools, int offset);

// --- the fact sheet, with the tools for what it does not hold ---

struct MonthFigures
{
    bool known = false;
    bool detailed = false;  // the month in view: every section of the sheet
    QString label;
    Decimal income;
    Decimal spending;
    QList<Amount> categories;
    // Decides how a missing category reads: with the full list it means no spending, with a cut
    // list it means unknown.
    bool allCategories = false;  // no category left out of `categories`
};

// Offset 0 is the sheet's main month, 1 to 6 its earlier months, anything else is unknown. An
// earlier month has no more than its top categories, so `detailed` is false and a list of five may
// be cut short.
MonthFigures figuresAt(const FactSheetReading &sheet, int offset)
{
    if (offset == 0)
        return {true, true, sheet.monthLabel, sheet.income, sheet.spending, sheet.categories,
                sheet.categories.size() < sheetCategoryRows};
    if (offset < 0 || offset > sheetHistoryMonths)
        return {};
    const QDate month = sheet.month.addMonths(-offset);
    for (const FactSheetReading::EarlierMonth &earlier : sheet.earlier) {
        if (earlier.month == month)
            return {true, false, earlier.label, earlier.income, earlier.spending, earlier.topCategories,
                    earlier.topCategories.size() < sheetEarlierCategoryRows};
    }
    // The sheet leaves out an earlier month without transactions.
    const QTimeZone calendar = CalendarDates::current();
    // An absent month within the six counts as known, with zero amounts and a complete, empty
    // category list, so a category question gets the answer that nothing was spent. Noon keeps
    // clear of a clock change at midnight.
    return {true, false, SpendingFactSheet::monthLabel(QDateTime(month, QTime(12, 0), calendar), calendar), {}, {}, {}, true};
}

// The category's row, none when it has no spending; unset when the figures cannot tell.
std::optional<std::optional<Amount>> categoryRow(const MonthFigures &figures, TransactionCategory category)
{
    // Rows are found by display name, so the sheet must have been written in the language now
    // shown. The outer optional says whether the figures can tell, the inner one whether the
    // category has a row.
    const QString name = displayName(category);
    for (const Amount &row : figures.categories) {
        if (row.name == name)
            return std::optional(row);
    }
    if (figures.allCategories)
        return std::optional<Amount>();
    return std::nullopt;
}

// Whether the sheet holds a month's own figures: the month in view, or an earlier one
// with transactions.
bool sheetHolds(const FactSheetReading &sheet, int offset)
{
    if (offset == 0)
        return true;
    const QDate month = sheet.month.addMonths(-offset);
    return std::any_of(sheet.earlier.cbegin(), sheet.earlier.cend(),
                       [&](const FactSheetReading::EarlierMonth &earlier) { return earlier.month == month; });
}

QString answerFromSheet(const QuestionIntent &intent, const FactSheetReading &sheet, const Tools *tools)
{
    // Both offsets count from the sheet's own month, not from today's date; `against` is set only
    // when the question names a second month.
    const int offset = intent.monthOffset(sheet.month);
    const std::optional<int> against = intent.comparedOffset(sheet.month);
    // A month before the ledger's first row or after today has no figures at all, not
    // "nothing spent": the tools, which hold the whole ledger, tell.
    if (tools && intent.kind != Kind::upcomingBills) {
        // Asks about the compared month as well, so a comparison with a month outside the ledger
        // is answered as such instead of as a month without spending. Months the sheet holds cost
        // no tool call here, and the bills depend on no month.
        for (const std::optional<int> &asked : {std::optional(offset), against}) {
            if (!asked || sheetHolds(sheet, *asked))
                continue;
            if (const std::optional<QString> none = noLedgerRowsWithTools(*tools, *asked))
                return *none;
        }
    }
    const MonthFigures figures = figuresAt(sheet, offset);
    if (intent.kind == Kind::upcomingBills) {
        if (sheet.recurring.isEmpty())
            return L10n::ai_local_no_bills();
        QStringList items;
        // At most three bills are spelled out, while the sentence gets the number of all of them:
        // with five bills it names three and counts five.
        for (qsizetype i = 0; i < std::min(sheet.recurring.size(), listedBills); ++i) {
            const FactSheetReading::Recurring &bill = sheet.recurring[i];
            items.append(L10n::ai_local_bill_item(bill.name, money(bill.amount), bill.frequency, bill.next));
        }
        QString list = items.join(QStringLiteral("; "));
        // A short date may end in its own full stop ("5 apr."): the sentence gives one.
        if (list.endsWith(u'.'))
            list.chop(1);
        return L10n::ai_local_bills(sheet.recurring.size(), list);
    }
    // What the sheet does not hold, the tools look up in the ledger when the session has them.
    const auto viaTools = [&](const QString &otherwise) {
        // Income questions stay with the given sentence, because answerByTools has no figures for
        // them.
        return tools && intent.kind != Kind::incomeAndSavings ? answerByTools(*tools, intent, offset, against) : otherwise;
    };
    if (!figures.known)
        return viaTools(L10n::ai_local_month_out_of_view(sheet.monthLabel));
    switch (intent.kind) {
    case Kind::categorySpending: {
        const std::optional<std::optional<Amount>> row = categoryRow(figures, *intent.category);
        if (!row)
            return viaTools(L10n::ai_local_no_figures(figures.label));
        QStringList parts{categoryAnswer(*intent.category, *row, figures.label)};
        if (intent.withPreviousMonth) {
            const MonthFigures before = figuresAt(sheet, offset + 1);
            const std::optional<std::optional<Amount>> earlier =
                before.known ? categoryRow(before, *intent.category) : std::nullopt;
            // If the sheet cannot tell the month before, the tools give the whole answer, so that
            // both sentences come from one source. Without tools the sentence about the month
            // before is left out.
            if (!earlier && tools)
                return answerByTools(*tools, intent, offset, against);
            if (earlier)
                parts.append(previousCategorySentence(*earlier, before.label));
        }
        return sentences(parts);
    }
    case Kind::breakdown: {
        std::optional<QList<Amount>> merchants;
        // The sheet's merchants are those of the month in view; for an earlier month the tools
        // supply them, and without tools the answer lists the next categories instead.
        if (intent.withMerchants)
            merchants = figures.detailed ? std::optional(sheet.merchants) : tools ? merchantsWithToolsOf(*tools, offset) : std::nullopt;
        // The uncategorised amount belongs to the month in view; an earlier month takes its shares
        // of all its spending.
        return breakdownAnswer(figures.categories, figures.spending, figures.label, merchants,
                               figures.detailed ? std::optional(figures.spending - sheet.uncategorised) : std::nullopt);
    }
    case Kind::biggestExpense: {
        if (!figures.detailed)
            return viaTools(L10n::ai_local_no_figures(figures.label));
        if (sheet.largest.isEmpty())
            return L10n::ai_local_no_spending(figures.label);
        QList<Amount> largest;
        for (const FactSheetReading::Expense &expense : sheet.largest)
            largest.append({expense.merchant, expense.amount, 1});
        return biggestAnswer(largest, figures.label);
    }
    case Kind::topMerchants:
        if (!figures.detailed)
            return viaTools(L10n::ai_local_no_figures(figures.label));
        if (sheet.merchants.isEmpty())
            return L10n::ai_local_no_spending(figures.label);
        return L10n::insight_top_merchants(figures.label, amountList(sheet.merchants, intent.limit));
    case Kind::monthComparison: {
        const MonthFigures before = figuresAt(sheet, against.value_or(offset + 1));
        if (!before.known)
            return viaTools(L10n::ai_local_month_out_of_view(sheet.monthLabel));
        return comparisonAnswer(figures.spending, figures.label, before.spending, before.label);
    }
    case Kind::incomeAndSavings:
        return incomeAnswer(figures.income, figures.spending, figures.label);
    case Kind::none:
    case Kind::upcomingBills:
        break;
    }
    return L10n::ai_local_decline();
}

// --- the session with the spending tools ---

class Tools
{
public:
    // Keeps a reference to the list, so the list must outlive this object; both users create it as
    // a local beside a list that their caller holds.
    explicit Tools(const QList<LanguageModelTool> &tools) : m_tools(tools) {}

    bool has(QStringView name) const { return find(name) != nullptr; }

    // The tool's text for these arguments, as a model's call gets it.
    std::optional<QString> call(QStringView name, const QJsonObject &arguments) const
    {
        const LanguageModelTool *tool = find(name);
        // A tool that is not offered, has no function or rejects the arguments gives no text at
        // all, which callers keep apart from a text that reports no spending.
        if (!tool || !tool->call || !tool->arguments.accepts(arguments))
            return std::nullopt;
        return tool->call(arguments);
    }

    // The label of the month `offset` months back, as the queries write it: the
    // comparison's text begins with it.
    std::optional<QString> monthLabel(int offset) const
    {
        // The shortest run before a colon and an amount is the label, so `March 2025: € 500,00`
        // gives `March 2025`. A text without that opening, such as the one for a month outside the
        // ledger, gives none.
        static const QRegularExpression labelFirst(QStringLiteral("^(.+?): ") + moneyPattern);
        const std::optional<QString> text =
            call(MonthComparisonTool::name, MonthComparisonTool::Arguments{offset}.toJson());
        if (!text)
            return std::nullopt;
        const QRegularExpressionMatch found = labelFirst.match(*text);
        return found.hasMatch() ? std::optional(found.captured(1)) : std::nullopt;
    }

private:
    const LanguageModelTool *find(QStringView name) const
    {
        for (const LanguageModelTool &tool : m_tools) {
            if (tool.name == name)
                return &tool;
        }
        return nullptr;
    }

    const QList<LanguageModelTool> &m_tools;
};

// "Name: € 1,00 (12%), Other: € 2,00" or without the shares, into its amounts.
QList<Amount> amountsOf(const QString &text, bool withShares)
{
    // The name runs up to a colon followed by an amount, so a comma or colon inside a name does
    // not split it. `Food: € 300,00 (60%), Rent: € 200,00 (40%)` gives 300 and 200; the
    // percentages are matched but dropped, as breakdownAnswer works out its own.
    static const QRegularExpression shared(QStringLiteral("(.+?): (") + moneyPattern + QStringLiteral(") \\(-?[0-9]+%\\)(?:, |$)"));
    static const QRegularExpression plain(QStringLiteral("(.+?): (") + moneyPattern + QStringLiteral(")(?:, |$)"));
    QList<Amount> amounts;
    for (QRegularExpressionMatchIterator it = (withShares ? shared : plain).globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch found = it.next();
        if (const std::optional<Decimal> total = FactSheetReading::money(found.captured(2)))
            amounts.append({found.captured(1), *total, 0});
    }
    return amounts;
}

// The tools' sentence for a month outside the ledger, in the language shown.
std::optional<QString> noLedgerRowsIn(const QString &text)
{
    static const QRegularExpression none(QStringLiteral("^No transactions in the ledger for (.+)\\.$"));
    const QRegularExpressionMatch found = none.match(text);
    return found.hasMatch() ? std::optional(L10n::ai_local_no_ledger_rows(found.captured(1))) : std::nullopt;
}

std::optional<QString> noLedgerRowsWithTools(const Tools &tools, int offset)
{
    // The summary serves as a probe here: its figures are not read, just whether it is the
    // sentence for a month outside the ledger. Without a text the result is none, and the caller
    // goes on with the sheet.
    const std::optional<QString> text = tools.call(SpendingSummaryTool::name, SpendingSummaryTool::Arguments{offset}.toJson());
    return text ? noLedgerRowsIn(*text) : std::nullopt;
}

QString noSpending(const Tools &tools, int offset)
{
    const std::optional<QString> label = tools.monthLabel(offset);
    return label ? L10n::ai_local_no_spending(*label) : L10n::insight_no_expenses();
}

QString categoryWithTools(const Tools &tools, TransactionCategory category, int offset, bool withPrevious)
{
    // The tool resolves English keywords: the category's first one names it.
    QString argument;
    if (category == TransactionCategory::other)
        argument = QStringLiteral("other");
    for (const CategorySpendingTool::KeywordRow &row : CategorySpendingTool::categoryKeywords()) {
        if (row.category == category) {
            argument = row.keyword.toString();
            break;
        }
    }
    if (argument.isEmpty() || !tools.has(CategorySpendingTool::name))
        return L10n::ai_local_no_tool_figures();
    // The name becomes part of a pattern, so characters with a meaning there have to be escaped.
    // It is the display name, so the tool's text must use the language shown for its category
    // names.
    const QString name = QRegularExpression::escape(displayName(category));
    // For example, `Food in March 2025: € 120,00 across 4 transactions.` gives the label, the
    // amount and the count 4.
    const QRegularExpression spent(QStringLiteral("^") + name + QStringLiteral(" in (.+): (") + moneyPattern
                                   + QStringLiteral(") across ([0-9]+) transactions?\\.$"));
    const QRegularExpression none(QStringLiteral("^No ") + name + QStringLiteral(" expenses in (.+)\\.$"));
    std::optional<QString> outside;
    // Three results: nothing when the text is absent or fits no pattern, a label without an amount
    // when the month had no such spending, and a label with an amount. `outside` is filled on the
    // side when the month is not in the ledger.
    const auto ask = [&](int monthOffset) -> std::optional<std::pair<QString, std::optional<Amount>>> {
        const std::optional<QString> text =
            tools.call(CategorySpendingTool::name, CategorySpendingTool::Arguments{argument, monthOffset}.toJson());
        if (!text)
            return std::nullopt;
        if (!outside)
            outside = noLedgerRowsIn(*text);
        if (const QRegularExpressionMatch found = spent.match(*text); found.hasMatch()) {
            if (const std::optional<Decimal> total = FactSheetReading::money(found.captured(2)))
                return std::pair{found.captured(1), std::optional(Amount{displayName(category), *total, found.captured(3).toLongLong()})};
        }
        if (const QRegularExpressionMatch found = none.match(*text); found.hasMatch())
            return std::pair{found.captured(1), std::optional<Amount>()};
        return std::nullopt;
    };
    const auto now = ask(offset);
    // Comes before the test of `now`, as a month outside the ledger fits neither pattern and would
    // otherwise be reported as missing figures.
    if (outside)
        return *outside;
    if (!now)
        return L10n::ai_local_no_tool_figures();
    QStringList parts{categoryAnswer(category, now->second, now->first)};
    if (withPrevious) {
        // If the month before is outside the ledger or unreadable, its sentence is left out and
        // the answer for the month asked about stands.
        if (const auto before = ask(offset + 1))
            parts.append(previousCategorySentence(before->second, before->first));
    }
    return sentences(parts);
}

// The merchants with most spending in the month, largest first; none when the tools
// cannot tell.
std::optional<QList<Amount>> merchantsWithToolsOf(const Tools &tools, int offset)
{
    static const QRegularExpression list(QStringLiteral("^Top merchants for (.+?): (.*)$"));
    const std::optional<QString> text =
        tools.call(MerchantSpendingTool::name, MerchantSpendingTool::Arguments{offset, biggestMerchants}.toJson());
    if (!text)
        return std::nullopt;
    const QRegularExpressionMatch found = list.match(*text);
    return found.hasMatch() ? amountsOf(found.captured(2), false) : QList<Amount>();
}

QString breakdownWithTools(const Tools &tools, int offset, bool withMerchants)
{
    // Matches `Spending for March 2025: Total € 500,00. ` followed by the category list with
    // shares; the three groups are the label, the total and that list.
    static const QRegularExpression summary(QStringLiteral("^Spending for (.+): Total (") + moneyPattern + QStringLiteral(")\\. (.*)$"));
    const std::optional<QString> text = tools.call(SpendingSummaryTool::name, SpendingSummaryTool::Arguments{offset}.toJson());
    if (!text)
        return L10n::ai_local_no_tool_figures();
    if (const std::optional<QString> none = noLedgerRowsIn(*text))
        return *none;
    const QRegularExpressionMatch found = summary.match(*text);
    // The month is known to be in the ledger by now, so a text without a total is taken to mean
    // that nothing was spent.
    if (!found.hasMatch())
        return noSpending(tools, offset);
    return breakdownAnswer(amountsOf(found.captured(3), true), FactSheetReading::money(found.captured(2)).value_or(Decimal()),
                           found.captured(1), withMerchants ? merchantsWithToolsOf(tools, offset) : std::nullopt);
}

QString merchantsWithTools(const Tools &tools, int offset, qint64 limit)
{
    static const QRegularExpression list(QStringLiteral("^Top merchants for (.+?): (.*)$"));
    const std::optional<QString> text =
        tools.call(MerchantSpendingTool::name, MerchantSpendingTool::Arguments{offset, limit}.toJson());
    if (!text)
        return L10n::ai_local_no_tool_figures();
    if (const std::optional<QString> none = noLedgerRowsIn(*text))
        return *none;
    const QRegularExpressionMatch found = list.match(*text);
    if (!found.hasMatch())
        return noSpending(tools, offset);
    const QList<Amount> merchants = amountsOf(found.captured(2), false);
    return L10n::insight_top_merchants(found.captured(1), amountList(merchants, merchants.size()));
}

// A month's label and spending, for a comparison of two months the question names.
std::optional<std::pair<QString, Decimal>> monthSpendingWithTools(const Tools &tools, int offset, std::optional<QString> &outside)
{
    static const QRegularExpression summary(QStringLiteral("^Spending for (.+): Total (") + moneyPattern + QStringLiteral(")\\. "));
    const std::optional<QString> text = tools.call(SpendingSummaryTool::name, SpendingSummaryTool::Arguments{offset}.toJson());
    if (!text)
        return std::nullopt;
    // An assignment, not a comparison: `outside` tells the caller that the month is beyond the
    // ledger, where an empty result alone means that there are no figures.
    if ((outside = noLedgerRowsIn(*text)))
        return std::nullopt;
    if (const QRegularExpressionMatch found = summary.match(*text); found.hasMatch())
        return std::pair{found.captured(1), FactSheetReading::money(found.captured(2)).value_or(Decimal())};
    const std::optional<QString> label = tools.monthLabel(offset);
    // A month in the ledger without a total counts as zero spending; it still needs a label, which
    // the comparison text supplies.
    return label ? std::optional(std::pair{*label, Decimal()}) : std::nullopt;
}

QString comparisonWithTools(const Tools &tools, int offset, std::optional<int> against)
{
    // The comparison tool sets a month against the one before it, so any other pair takes two
    // summaries. With December in view, December against November is offsets 0 and 1 and needs one
    // call; against October it is 0 and 2, which takes this branch.
    if (against && *against != offset + 1) {
        std::optional<QString> outside;
        const auto current = monthSpendingWithTools(tools, offset, outside);
        if (outside)
            return *outside;
        const auto previous = monthSpendingWithTools(tools, *against, outside);
        if (outside)
            return *outside;
        if (!current || !previous)
            return L10n::ai_local_no_tool_figures();
        return comparisonAnswer(current->second, current->first, previous->second, previous->first);
    }
    // Four groups: label and amount of the month, then of the month before. The tool's percentage
    // is matched but not read, since comparisonAnswer computes it from the amounts.
    static const QRegularExpression both(QStringLiteral("^(.+?): (") + moneyPattern + QStringLiteral("), (.+?): (") + moneyPattern
                                         + QStringLiteral(")\\. [0-9]+% (?:more|less|same as)\\.$"));
    static const QRegularExpression alone(QStringLiteral("^(.+?): (") + moneyPattern + QStringLiteral(")\\. No data for (.+)\\.$"));
    const std::optional<QString> text = tools.call(MonthComparisonTool::name, MonthComparisonTool::Arguments{offset}.toJson());
    if (!text)
        return L10n::ai_local_no_tool_figures();
    if (const std::optional<QString> none = noLedgerRowsIn(*text))
        return *none;
    if (const QRegularExpressionMatch found = both.match(*text); found.hasMatch())
        return comparisonAnswer(FactSheetReading::money(found.captured(2)).value_or(Decimal()), found.captured(1),
                                FactSheetReading::money(found.captured(4)).value_or(Decimal()), found.captured(3));
    if (const QRegularExpressionMatch found = alone.match(*text); found.hasMatch())
        return L10n::insight_current_month_only(found.captured(2), found.captured(1));
    return L10n::insight_no_comparison();
}

QString largestWithTools(const Tools &tools, int offset)
{
    static const QRegularExpression list(QStringLiteral("^Largest expenses for (.+?): (.*)$"));
    const std::optional<QString> text =
        tools.call(LargestExpensesTool::name, LargestExpensesTool::Arguments{offset, listedLargest}.toJson());
    if (!text)
        return L10n::ai_local_no_tool_figures();
    if (const std::optional<QString> none = noLedgerRowsIn(*text))
        return *none;
    const QRegularExpressionMatch found = list.match(*text);
    // Both an unexpected text and a list with no readable entry end up empty here, and the test
    // below keeps biggestAnswer from reading the first entry of an empty list.
    const QList<Amount> largest = found.hasMatch() ? amountsOf(found.captured(2), false) : QList<Amount>();
    if (largest.isEmpty())
        return noSpending(tools, offset);
    return biggestAnswer(largest, found.captured(1));
}

// Runs the tools for one intent. `against` matters to the month comparison alone. A
// categorySpending intent must carry its category, which read() sees to.
QString answerByTools(const Tools &tools, const QuestionIntent &intent, int offset, std::optional<int> against)
{
    switch (intent.kind) {
    case Kind::none: return L10n::ai_local_decline();
    case Kind::categorySpending: return categoryWithTools(tools, *intent.category, offset, intent.withPreviousMonth);
    case Kind::breakdown: return breakdownWithTools(tools, offset, intent.withMerchants);
    // Without the largest expenses, the merchants with most spending come closest.
    case Kind::biggestExpense:
        return tools.has(LargestExpensesTool::name) ? largestWithTools(tools, offset)
                                                    : merchantsWithTools(tools, offset, listedLargest);
    case Kind::topMerchants: return merchantsWithTools(tools, offset, intent.limit);
    case Kind::monthComparison: return comparisonWithTools(tools, offset, against);
    case Kind::incomeAndSavings:
    case Kind::upcomingBills: return L10n::ai_local_no_tool_figures();
    }
    return L10n::ai_local_decline();
}

} // namespace

LanguageModel::Availability SpendingAnswerModel::availability() const
{
    return Availability::available;
}

LanguageModelResponse SpendingAnswerModel::respond(const LanguageModelRequest &)
{
    return LanguageModelResponse::failed(QStringLiteral("the on-device answers give no records"));
}

LanguageModelTextResponse SpendingAnswerModel::respondText(const QString &instructions, const QString &prompt,
                                                           const QList<LanguageModelTool> &tools)
{
    // The instructions are split into lines because the fact sheet is looked for in them; the
    // prompt is taken as the bare question.
    return LanguageModelTextResponse::answer(answerFromFacts(prompt, instructions.split(u'\n'), tools));
}

QString SpendingAnswerModel::answerFromFacts(const QString &question, const QStringList &factLines,
                                             const QList<LanguageModelTool> &tools)
{
    const QuestionIntent intent = QuestionIntent::read(question, language());
    if (intent.kind == Kind::none)
        return L10n::ai_local_decline();
    const std::optional<FactSheetReading> sheet = FactSheetReading::read(factLines);
    if (!sheet)
        return tools.isEmpty() ? L10n::ai_local_decline() : answerWithTools(question, tools);
    const Tools toolSet(tools);
    // The pointer is null for an empty tool list, which is how answerFromSheet knows it has the
    // sheet alone. `toolSet` lives until the answer is built.
    return answerFromSheet(intent, *sheet, tools.isEmpty() ? nullptr : &toolSet);
}

QString SpendingAnswerModel::answerWithTools(const QString &question, const QList<LanguageModelTool> &toolList)
{
    const QuestionIntent intent = QuestionIntent::read(question, language());
    const Tools tools(toolList);
    int offset = intent.monthsBack;
    std::optional<int> against = intent.comparedMonthsBack;
    if (intent.namedMonth || intent.comparedNamedMonth) {
        // A named month counts from the tools' own month, which their texts name.
        if (const std::optional<QString> label = tools.monthLabel(0)) {
            // The label is read back with the function that writes such labels, which gives the
            // tools' month as a date. If it is March 2025, December without a year becomes offset
            // 3.
            if (const QDate reference = FactSheetReading::monthOfLabel(*label, &SpendingQueryService::monthLabel); reference.isValid()) {
                offset = intent.monthOffset(reference);
                against = intent.comparedOffset(reference);
            }
        }
    }
    return answerByTools(tools, intent, offset, against);
}
