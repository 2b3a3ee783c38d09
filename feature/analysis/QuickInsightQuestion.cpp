/*
 * Keeps the texts of the quick questions in one table, with the enumerator's value as the row
 * number. Keys, names, icons and hashes are looked up there, so a question's texts change in one
 * place.
 */
#include "analysis/QuickInsightQuestion.h"

#include "core/RawValueIndex.h"
#include "localization/L10n.h"

namespace {

struct QuestionRow
{
    QStringView rawValue;
    QStringView key;
    QStringView iconName;
};

// Declaration order.
constexpr QuestionRow kRows[] = {
    {u"topSpendingCategory", u"q_top_category", u"chart.pie.fill"},
    {u"monthOverMonth", u"q_month_comparison", u"arrow.left.arrow.right"},
    {u"biggestExpense", u"q_biggest_expense", u"exclamationmark.triangle.fill"},
    {u"restaurantSpending", u"q_restaurants", u"fork.knife"},
    {u"subscriptionTotal", u"q_subscriptions", u"repeat"},
    {u"savingsRate", u"q_savings_rate", u"banknote.fill"},
    {u"dailyAverage", u"q_daily_average", u"calendar"},
    {u"forecastEndOfMonth", u"q_forecast", u"chart.line.uptrend.xyaxis"},
};

// The index is not checked. A row added out of step with the enum would shift the texts of the
// questions after it.
const QuestionRow &row(QuickInsightQuestion question) { return kRows[qsizetype(question)]; }

} // namespace

TILLWISE_RAW_VALUES(QuickInsightQuestion, kRows)

QString localizationKey(QuickInsightQuestion question) { return row(question).key.toString(); }
QString displayName(QuickInsightQuestion question) { return L10n::string(row(question).key); }
QString iconName(QuickInsightQuestion question) { return row(question).iconName.toString(); }

// Hashes the raw text, so the result does not depend on the enumerator's position.
size_t qHash(QuickInsightQuestion question, size_t seed) noexcept { return qHash(row(question).rawValue, seed); }
