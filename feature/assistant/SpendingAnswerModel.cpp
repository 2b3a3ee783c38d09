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
constexpr qsizetype sheetEarlierCategoryRows = 5;
constexpr qsizetype nextCategories = 4;
constexpr qsizetype listedBills = 3;
constexpr qint64 biggestMerchants = 3;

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

// Largest first; the share of each taken of `total`, every category's spending.
QString breakdownAnswer(const QList<Amount> &ranked, const Decimal &total, const QString &label)
{
    if (total.signum() <= 0)
        return L10n::ai_local_no_spending(label);
    QStringList parts;
    if (!ranked.isEmpty()) {
        const Amount &top = ranked.first();
        parts.append(L10n::insight_top_category(top.name, money(top.total), SpendingQueryService::wholePercent(top.total, total),
                                                label));
        QStringList next;
        for (qsizetype i = 1; i < std::min(ranked.size(), nextCategories + 1); ++i)
            next.append(L10n::ai_local_share_item(ranked[i].name, money(ranked[i].total),
                                                  percentText(SpendingQueryService::wholePercent(ranked[i].total, total))));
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
    const double change = ((current - previous).dividedBy(previous).value_or(Decimal()) * Decimal(100)).toDouble();
    const qint64 whole = qint64(std::trunc(std::fabs(change)));
    return current > previous
        ? L10n::insight_spending_up(whole, money(current), label, money(previous), previousLabel)
        : L10n::insight_spending_down(whole, money(current), label, money(previous), previousLabel);
}

QString incomeAnswer(const Decimal &income, const Decimal &spending, const QString &label)
{
    if (income.signum() <= 0)
        return L10n::insight_no_income(label);
    const Decimal saved = income - spending;
    const double rate = (saved.dividedBy(income).value_or(Decimal()) * Decimal(100)).toDouble();
    const qint64 whole = qint64(std::trunc(std::fabs(rate)));
    return sentences({L10n::ai_local_income(label, money(income), money(spending)),
                      rate >= 0 ? L10n::insight_savings_rate_positive(whole, money(saved), label)
                                : L10n::insight_savings_rate_negative(whole, money(saved.abs()), label)});
}

// The largest expenses first; the next two after it.
QString biggestAnswer(const QList<Amount> &largest, const QString &label)
{
    QStringList parts{L10n::insight_biggest_expense(largest.first().name, money(largest.first().total), label)};
    const QList<Amount> next = largest.mid(1, 2);
    if (!next.isEmpty())
        parts.append(L10n::ai_local_breakdown_next(amountList(next, next.size())));
    return sentences(parts);
}

class Tools;
QString answerByTools(const Tools &tools, const QuestionIntent &intent, int offset);

// --- the fact sheet, with the tools for what it does not hold ---

struct MonthFigures
{
    bool known = false;
    bool detailed = false;  // the month in view: every section of the sheet
    QString label;
    Decimal income;
    Decimal spending;
    QList<Amount> categories;
    bool allCategories = false;  // no category left out of `categories`
};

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
    return {true, false, SpendingFactSheet::monthLabel(QDateTime(month, QTime(12, 0), calendar), calendar), {}, {}, {}, true};
}

// The category's row, none when it has no spending; unset when the figures cannot tell.
std::optional<std::optional<Amount>> categoryRow(const MonthFigures &figures, TransactionCategory category)
{
    const QString name = displayName(category);
    for (const Amount &row : figures.categories) {
        if (row.name == name)
            return std::optional(row);
    }
    if (figures.allCategories)
        return std::optional<Amount>();
    return std::nullopt;
}

QString answerFromSheet(const QuestionIntent &intent, const FactSheetReading &sheet, const Tools *tools)
{
    const int offset = intent.monthOffset(sheet.month);
    const MonthFigures figures = figuresAt(sheet, offset);
    if (intent.kind == Kind::upcomingBills) {
        if (sheet.recurring.isEmpty())
            return L10n::ai_local_no_bills();
        QStringList items;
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
        return tools && intent.kind != Kind::incomeAndSavings ? answerByTools(*tools, intent, offset) : otherwise;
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
            if (!earlier && tools)
                return answerByTools(*tools, intent, offset);
            if (earlier)
                parts.append(previousCategorySentence(*earlier, before.label));
        }
        return sentences(parts);
    }
    case Kind::breakdown:
        return breakdownAnswer(figures.categories, figures.spending, figures.label);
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
        const MonthFigures before = figuresAt(sheet, offset + 1);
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
    explicit Tools(const QList<LanguageModelTool> &tools) : m_tools(tools) {}

    bool has(QStringView name) const { return find(name) != nullptr; }

    // The tool's text for these arguments, as a model's call gets it.
    std::optional<QString> call(QStringView name, const QJsonObject &arguments) const
    {
        const LanguageModelTool *tool = find(name);
        if (!tool || !tool->call || !tool->arguments.accepts(arguments))
            return std::nullopt;
        return tool->call(arguments);
    }

    // The label of the month `offset` months back, as the queries write it: the
    // comparison's text begins with it.
    std::optional<QString> monthLabel(int offset) const
    {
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
    const QString name = QRegularExpression::escape(displayName(category));
    const QRegularExpression spent(QStringLiteral("^") + name + QStringLiteral(" in (.+): (") + moneyPattern
                                   + QStringLiteral(") across ([0-9]+) transactions?\\.$"));
    const QRegularExpression none(QStringLiteral("^No ") + name + QStringLiteral(" expenses in (.+)\\.$"));
    const auto ask = [&](int monthOffset) -> std::optional<std::pair<QString, std::optional<Amount>>> {
        const std::optional<QString> text =
            tools.call(CategorySpendingTool::name, CategorySpendingTool::Arguments{argument, monthOffset}.toJson());
        if (!text)
            return std::nullopt;
        if (const QRegularExpressionMatch found = spent.match(*text); found.hasMatch()) {
            if (const std::optional<Decimal> total = FactSheetReading::money(found.captured(2)))
                return std::pair{found.captured(1), std::optional(Amount{displayName(category), *total, found.captured(3).toLongLong()})};
        }
        if (const QRegularExpressionMatch found = none.match(*text); found.hasMatch())
            return std::pair{found.captured(1), std::optional<Amount>()};
        return std::nullopt;
    };
    const auto now = ask(offset);
    if (!now)
        return L10n::ai_local_no_tool_figures();
    QStringList parts{categoryAnswer(category, now->second, now->first)};
    if (withPrevious) {
        if (const auto before = ask(offset + 1))
            parts.append(previousCategorySentence(before->second, before->first));
    }
    return sentences(parts);
}

QString breakdownWithTools(const Tools &tools, int offset)
{
    static const QRegularExpression summary(QStringLiteral("^Spending for (.+): Total (") + moneyPattern + QStringLiteral(")\\. (.*)$"));
    const std::optional<QString> text = tools.call(SpendingSummaryTool::name, SpendingSummaryTool::Arguments{offset}.toJson());
    if (!text)
        return L10n::ai_local_no_tool_figures();
    const QRegularExpressionMatch found = summary.match(*text);
    if (!found.hasMatch())
        return noSpending(tools, offset);
    return breakdownAnswer(amountsOf(found.captured(3), true), FactSheetReading::money(found.captured(2)).value_or(Decimal()),
                           found.captured(1));
}

QString merchantsWithTools(const Tools &tools, int offset, qint64 limit)
{
    static const QRegularExpression list(QStringLiteral("^Top merchants for (.+?): (.*)$"));
    const std::optional<QString> text =
        tools.call(MerchantSpendingTool::name, MerchantSpendingTool::Arguments{offset, limit}.toJson());
    if (!text)
        return L10n::ai_local_no_tool_figures();
    const QRegularExpressionMatch found = list.match(*text);
    if (!found.hasMatch())
        return noSpending(tools, offset);
    const QList<Amount> merchants = amountsOf(found.captured(2), false);
    return L10n::insight_top_merchants(found.captured(1), amountList(merchants, merchants.size()));
}

QString comparisonWithTools(const Tools &tools, int offset)
{
    static const QRegularExpression both(QStringLiteral("^(.+?): (") + moneyPattern + QStringLiteral("), (.+?): (") + moneyPattern
                                         + QStringLiteral(")\\. [0-9]+% (?:more|less|same as)\\.$"));
    static const QRegularExpression alone(QStringLiteral("^(.+?): (") + moneyPattern + QStringLiteral(")\\. No data for (.+)\\.$"));
    const std::optional<QString> text = tools.call(MonthComparisonTool::name, MonthComparisonTool::Arguments{offset}.toJson());
    if (!text)
        return L10n::ai_local_no_tool_figures();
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
        tools.call(LargestExpensesTool::name, LargestExpensesTool::Arguments{offset, biggestMerchants}.toJson());
    if (!text)
        return L10n::ai_local_no_tool_figures();
    const QRegularExpressionMatch found = list.match(*text);
    const QList<Amount> largest = found.hasMatch() ? amountsOf(found.captured(2), false) : QList<Amount>();
    if (largest.isEmpty())
        return noSpending(tools, offset);
    return biggestAnswer(largest, found.captured(1));
}

QString answerByTools(const Tools &tools, const QuestionIntent &intent, int offset)
{
    switch (intent.kind) {
    case Kind::none: return L10n::ai_local_decline();
    case Kind::categorySpending: return categoryWithTools(tools, *intent.category, offset, intent.withPreviousMonth);
    case Kind::breakdown: return breakdownWithTools(tools, offset);
    // Without the largest expenses, the merchants with most spending come closest.
    case Kind::biggestExpense:
        return tools.has(LargestExpensesTool::name) ? largestWithTools(tools, offset)
                                                    : merchantsWithTools(tools, offset, biggestMerchants);
    case Kind::topMerchants: return merchantsWithTools(tools, offset, intent.limit);
    case Kind::monthComparison: return comparisonWithTools(tools, offset);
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
    return answerFromSheet(intent, *sheet, tools.isEmpty() ? nullptr : &toolSet);
}

QString SpendingAnswerModel::answerWithTools(const QString &question, const QList<LanguageModelTool> &toolList)
{
    const QuestionIntent intent = QuestionIntent::read(question, language());
    const Tools tools(toolList);
    int offset = intent.monthsBack;
    if (intent.namedMonth) {
        // A named month counts from the tools' own month, which their texts name.
        if (const std::optional<QString> label = tools.monthLabel(0)) {
            if (const QDate reference = FactSheetReading::monthOfLabel(*label, &SpendingQueryService::monthLabel); reference.isValid())
                offset = intent.monthOffset(reference);
        }
    }
    return answerByTools(tools, intent, offset);
}
