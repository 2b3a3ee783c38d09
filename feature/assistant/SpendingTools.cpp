/*
 * Turns a language model's JSON arguments into spending queries and hands back their text. Each
 * tool value holds its own transactions and reference date. Its schema tells the model what to
 * send, fromJson checks what arrives, and call shifts the reference date with spendingToolMonth
 * before asking SpendingQueryService. makeTool ties these steps together in one callable, so the
 * tools differ only in arguments and query. A category given as free text is first matched against
 * a keyword table.
 */
#include "assistant/SpendingTools.h"

#include "assistant/SpendingQueryService.h"
#include "core/CalendarDates.h"
#include "core/UnicodeText.h"

#include <QJsonValue>

#include <cmath>

namespace {

// Declared ahead of the include below because the included table is made of these rows.
struct ToolKeywordRow
{
    TransactionCategory category;
    const char16_t *keyword;
};

#include "assistant/ToolCategoryKeywords.inc"

const QString monthOffsetDescription = QStringLiteral("Months back from current (0=this month)");

GenerationSchema::Field monthOffsetField()
{
    return {QStringLiteral("monthOffset"), GenerationSchema::integer(monthOffsetDescription)};
}

// Reads a whole number and gives none for a missing key, a string or a fraction. JSON has a single
// number type, so 2.0 passes as 2 while 2.5 is refused rather than rounded.
std::optional<qint64> integerValue(const QJsonObject &json, QStringView key)
{
    const QJsonValue value = json.value(key);
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // The bound stays just under the largest qint64, about 9.22e18, because converting a double
    // outside the range is undefined behaviour.
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) >= 9.2e18)
        return std::nullopt;
    return qint64(d);
}

// Wraps any tool that has name, description, schema, call and a nested Arguments with fromJson.
// The lambda captures the tool by value, so the result stays usable after the original is gone and
// keeps answering from the transactions held at this moment. Arguments that fail to parse give an
// empty string instead of an error.
template<typename Tool>
LanguageModelTool makeTool(const Tool &tool)
{
    return {tool.name.toString(), tool.description.toString(), Tool::schema(),
            [tool](const QJsonObject &json) -> QString {
                const std::optional<typename Tool::Arguments> arguments = Tool::Arguments::fromJson(json);
                return arguments ? tool.call(*arguments) : QString();
            }};
}

// Lower-cased words: runs of letters and digits.
QStringList wordsOf(QStringView text)
{
    return letterAndDigitRuns(lowercasedRoot(text));
}

// Looks for the phrase as consecutive whole words, trying each start in turn. With the words "my
// gas bills" and the phrase "gas bill", start 0 fails on "my"; start 1 matches "gas", and then
// "bills" is accepted as "bill" plus an "s".
bool containsPhrase(const QStringList &words, const QStringList &phrase)
{
    // Without this check an empty phrase would match at the first start, since there is no word to
    // disagree.
    if (phrase.isEmpty())
        return false;
    for (qsizetype start = 0; start + phrase.size() <= words.size(); ++start) {
        bool matches = true;
        for (qsizetype i = 0; i < phrase.size() && matches; ++i) {
            const QString &word = words[start + i];
            const bool last = i == phrase.size() - 1;
            // The extra "s" is allowed on the last word only, and nothing else may differ:
            // "groceries" would not match "grocery".
            matches = word == phrase[i] || (last && word.size() == phrase[i].size() + 1 && word.endsWith(u's')
                                            && word.startsWith(phrase[i]));
        }
        if (matches)
            return true;
    }
    return false;
}

} // namespace

QDateTime spendingToolMonth(const QDateTime &referenceDate, qint64 monthOffset)
{
    // Keeps the negation and the narrowing to int below from overflowing. A negative offset within
    // the bound is accepted and moves to a later month.
    if (monthOffset > 1200000 || monthOffset < -1200000)
        return referenceDate;
    const std::optional<QDateTime> date = CalendarDates::adding(referenceDate, CalendarDates::Component::month,
                                                                int(-monthOffset), CalendarDates::current());
    return date && date->isValid() ? *date : referenceDate;
}

// --- CategorySpendingTool ---

std::optional<CategorySpendingTool::Arguments> CategorySpendingTool::Arguments::fromJson(const QJsonObject &json)
{
    const QJsonValue category = json.value(u"category");
    // Both properties are required; a missing offset is not read as the current month.
    const std::optional<qint64> offset = integerValue(json, u"monthOffset");
    if (!category.isString() || !offset)
        return std::nullopt;
    return Arguments{category.toString(), *offset};
}

QJsonObject CategorySpendingTool::Arguments::toJson() const
{
    // Written as a double, which integerValue reads back; whole numbers up to 2^53 survive the
    // trip exactly.
    return {{QStringLiteral("category"), category}, {QStringLiteral("monthOffset"), double(monthOffset)}};
}

GenerationSchema CategorySpendingTool::schema()
{
    return GenerationSchema::record(QStringLiteral("Arguments"), QString(),
                                    {{QStringLiteral("category"), GenerationSchema::text(QStringLiteral("Category name"))},
                                     monthOffsetField()});
}

QString CategorySpendingTool::call(const Arguments &arguments) const
{
    return SpendingQueryService::categorySpending(transactions, spendingToolMonth(referenceDate, arguments.monthOffset),
                                                  resolveCategory(arguments.category));
}

LanguageModelTool CategorySpendingTool::tool() const
{
    return makeTool(*this);
}

QList<CategorySpendingTool::KeywordRow> CategorySpendingTool::categoryKeywords()
{
    QList<KeywordRow> rows;
    // The views point into the table's own text, so no keyword is copied.
    for (const ToolKeywordRow &row : toolKeywordRows)
        rows.append({row.category, QStringView(row.keyword)});
    return rows;
}

// Compares every keyword with the words of the name and keeps the longest match, so a specific
// phrase beats a short word inside it: "gas bill" (8 characters) would win over "gas" (3),
// whichever row comes first.
TransactionCategory CategorySpendingTool::resolveCategory(QStringView name)
{
    struct Phrase
    {
        TransactionCategory category;
        qsizetype length;
        QStringList words;
    };
    // Split once, on the first call, and shared afterwards; the language makes this initialisation
    // thread-safe. Keywords are not lower-cased here, so a row can match only if it is written in
    // lower case, with single spaces between words of letters and digits.
    static const QList<Phrase> phrases = [] {
        QList<Phrase> list;
        for (const ToolKeywordRow &row : toolKeywordRows) {
            const QStringView keyword(row.keyword);
            list.append({row.category, keyword.size(), keyword.toString().split(u' ')});
        }
        return list;
    }();
    const QStringList words = wordsOf(name);
    const Phrase *best = nullptr;
    for (const Phrase &phrase : phrases) {
        // The strict comparison lets the earlier row win between matches of equal length, so the
        // table's order matters. Testing the length first also skips the word search for rows that
        // could not win.
        if ((!best || phrase.length > best->length) && containsPhrase(words, phrase.words))
            best = &phrase;
    }
    return best ? best->category : TransactionCategory::other;
}

// --- SpendingSummaryTool ---

std::optional<SpendingSummaryTool::Arguments> SpendingSummaryTool::Arguments::fromJson(const QJsonObject &json)
{
    const std::optional<qint64> offset = integerValue(json, u"monthOffset");
    if (!offset)
        return std::nullopt;
    return Arguments{*offset};
}

QJsonObject SpendingSummaryTool::Arguments::toJson() const
{
    return {{QStringLiteral("monthOffset"), double(monthOffset)}};
}

GenerationSchema SpendingSummaryTool::schema()
{
    return GenerationSchema::record(QStringLiteral("Arguments"), QString(), {monthOffsetField()});
}

QString SpendingSummaryTool::call(const Arguments &arguments) const
{
    return SpendingQueryService::spendingSummary(transactions, spendingToolMonth(referenceDate, arguments.monthOffset));
}

LanguageModelTool SpendingSummaryTool::tool() const
{
    return makeTool(*this);
}

// --- MonthComparisonTool ---

std::optional<MonthComparisonTool::Arguments> MonthComparisonTool::Arguments::fromJson(const QJsonObject &json)
{
    const std::optional<qint64> offset = integerValue(json, u"monthOffset");
    if (!offset)
        return std::nullopt;
    return Arguments{*offset};
}

QJsonObject MonthComparisonTool::Arguments::toJson() const
{
    return {{QStringLiteral("monthOffset"), double(monthOffset)}};
}

GenerationSchema MonthComparisonTool::schema()
{
    return GenerationSchema::record(QStringLiteral("Arguments"), QString(), {monthOffsetField()});
}

QString MonthComparisonTool::call(const Arguments &arguments) const
{
    return SpendingQueryService::monthComparison(transactions, spendingToolMonth(referenceDate, arguments.monthOffset));
}

LanguageModelTool MonthComparisonTool::tool() const
{
    return makeTool(*this);
}

// --- MerchantSpendingTool ---

std::optional<MerchantSpendingTool::Arguments> MerchantSpendingTool::Arguments::fromJson(const QJsonObject &json)
{
    const std::optional<qint64> offset = integerValue(json, u"monthOffset");
    const std::optional<qint64> limit = integerValue(json, u"limit");
    // The limit has no fallback either: without it the whole call is refused. LargestExpensesTool
    // shares this type and so the same rule.
    if (!offset || !limit)
        return std::nullopt;
    return Arguments{*offset, *limit};
}

QJsonObject MerchantSpendingTool::Arguments::toJson() const
{
    return {{QStringLiteral("monthOffset"), double(monthOffset)}, {QStringLiteral("limit"), double(limit)}};
}

GenerationSchema MerchantSpendingTool::schema()
{
    // The range 1 to 10 is only stated to the model here; fromJson does not check it, and call
    // passes the number on as it came.
    return GenerationSchema::record(
        QStringLiteral("Arguments"), QString(),
        {monthOffsetField(), {QStringLiteral("limit"), GenerationSchema::integer(QStringLiteral("Number of merchants"), 1, 10)}});
}

QString MerchantSpendingTool::call(const Arguments &arguments) const
{
    return SpendingQueryService::topMerchants(transactions, spendingToolMonth(referenceDate, arguments.monthOffset),
                                              arguments.limit);
}

LanguageModelTool MerchantSpendingTool::tool() const
{
    return makeTool(*this);
}

// --- LargestExpensesTool ---

GenerationSchema LargestExpensesTool::schema()
{
    return GenerationSchema::record(
        QStringLiteral("Arguments"), QString(),
        {monthOffsetField(), {QStringLiteral("limit"), GenerationSchema::integer(QStringLiteral("Number of expenses"), 1, 10)}});
}

QString LargestExpensesTool::call(const Arguments &arguments) const
{
    return SpendingQueryService::largestExpenses(transactions, spendingToolMonth(referenceDate, arguments.monthOffset),
                                                 arguments.limit);
}

// makeTool finds the parser through the Arguments alias, so the property names in this tool's
// schema must stay those MerchantSpendingTool::Arguments reads.
LanguageModelTool LargestExpensesTool::tool() const
{
    return makeTool(*this);
}
