#pragma once

#include "model/Transaction.h"
#include "model/TransactionCategory.h"
#include "platform/GenerationSchema.h"
#include "platform/LanguageModelTool.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The tools the on-device model may call while it answers a spending question.
// Each turns the model's arguments into one SpendingQueryService query over the
// transactions it holds, for the month `monthOffset` months before the reference date,
// and hands back the query's English text; a call never fails. Values holding copies;
// any thread.

// The month a tool asks about: the reference date moved back `monthOffset` months (a
// day the month lacks becomes its last day); the reference date itself when the
// calendar cannot form that date.
QDateTime spendingToolMonth(const QDateTime &referenceDate, qint64 monthOffset);

struct CategorySpendingTool
{
    struct Arguments
    {
        QString category;
        qint64 monthOffset = 0;
        // None when a property is missing or of the wrong type.
        static std::optional<Arguments> fromJson(const QJsonObject &json);
        QJsonObject toJson() const;
    };

    static constexpr QStringView name = u"categorySpending";
    static constexpr QStringView description = u"Get spending for a category";

    QList<Transaction> transactions;
    QDateTime referenceDate;

    static GenerationSchema schema();
    QString call(const Arguments &arguments) const;
    LanguageModelTool tool() const;

    // The category a free-text name means: the longest keyword of the table found as a
    // whole word (or phrase, a final "s" allowed) in the lower-cased name; `other` when
    // none is.
    static TransactionCategory resolveCategory(QStringView name);
    struct KeywordRow
    {
        TransactionCategory category;
        QStringView keyword;
    };
    // The table, in its order: 33 categories, one row a keyword.
    static QList<KeywordRow> categoryKeywords();
};

struct SpendingSummaryTool
{
    struct Arguments
    {
        qint64 monthOffset = 0;
        static std::optional<Arguments> fromJson(const QJsonObject &json);
        QJsonObject toJson() const;
    };

    static constexpr QStringView name = u"spendingSummary";
    static constexpr QStringView description = u"Get spending breakdown by category";

    QList<Transaction> transactions;
    QDateTime referenceDate;

    static GenerationSchema schema();
    QString call(const Arguments &arguments) const;
    LanguageModelTool tool() const;
};

struct MonthComparisonTool
{
    struct Arguments
    {
        qint64 monthOffset = 0;
        static std::optional<Arguments> fromJson(const QJsonObject &json);
        QJsonObject toJson() const;
    };

    static constexpr QStringView name = u"monthComparison";
    static constexpr QStringView description = u"Compare spending between two months";

    QList<Transaction> transactions;
    QDateTime referenceDate;

    static GenerationSchema schema();
    QString call(const Arguments &arguments) const;
    LanguageModelTool tool() const;
};

struct MerchantSpendingTool
{
    struct Arguments
    {
        qint64 monthOffset = 0;
        qint64 limit = 0;  // the schema guides it to 1...10; not clamped here
        static std::optional<Arguments> fromJson(const QJsonObject &json);
        QJsonObject toJson() const;
    };

    static constexpr QStringView name = u"topMerchants";
    static constexpr QStringView description = u"Get top merchants by spending";

    QList<Transaction> transactions;
    QDateTime referenceDate;

    static GenerationSchema schema();
    QString call(const Arguments &arguments) const;
    LanguageModelTool tool() const;
};

// Beside the four, for the Ask-AI section's session: the month's single largest
// expenses, which no merchant total tells.
struct LargestExpensesTool
{
    using Arguments = MerchantSpendingTool::Arguments;

    static constexpr QStringView name = u"largestExpenses";
    static constexpr QStringView description = u"Get the largest single expenses";

    QList<Transaction> transactions;
    QDateTime referenceDate;

    static GenerationSchema schema();
    QString call(const Arguments &arguments) const;
    LanguageModelTool tool() const;
};
