/*
 * Turns one question and a list of transactions into one assistant message. ask() builds the
 * instructions for the default locale and a fresh set of tools, passes both to the model with the
 * question, and keeps the model's text only when the response succeeded. Besides the shared model
 * pointer an object holds nothing, and the static functions need no object.
 */
#include "assistant/SpendingChatService.h"

#include "assistant/SpendingTools.h"
#include "core/Clock.h"
#include "localization/L10n.h"

#include <QUuid>

SpendingChatService::SpendingChatService(std::shared_ptr<LanguageModel> model)
    : m_model(std::move(model))
{
}

bool SpendingChatService::isAvailable() const
{
    return m_model && m_model->isAvailable();
}

QString SpendingChatService::localeLine(const QLocale &locale)
{
    // QLocale fills in the likely script and territory ("en" is en_Latn_US).
    const bool likeEnglishUS = locale.language() == QLocale::C
        || (locale.language() == QLocale::English && locale.script() == QLocale::LatinScript
            && locale.territory() == QLocale::UnitedStates);
    // An empty result drops the sentence from instructions(). Another English territory keeps it:
    // en_GB gives "The person's locale is en_GB."
    if (likeEnglishUS)
        return {};
    return QStringLiteral("The person's locale is ") + locale.name() + QStringLiteral(".");
}

QString SpendingChatService::replyLanguage(const QLocale &locale)
{
    // The territory plays no part: nl_BE and nl_NL both give Dutch, and de_BE falls to English.
    switch (locale.language()) {
    case QLocale::Dutch: return QStringLiteral("Dutch");
    case QLocale::French: return QStringLiteral("French");
    default: return QStringLiteral("English");
    }
}

QString SpendingChatService::instructions(const QLocale &locale)
{
    return QStringLiteral("You are a Belgian personal finance assistant. ") + localeLine(locale) + QStringLiteral(" You MUST respond in ")
        + replyLanguage(locale)
        + QStringLiteral(". Answer spending questions concisely using the available tools. Currency: EUR (\u20acX,XX format). Keep answers under 3 sentences.");
}

QList<LanguageModelTool> SpendingChatService::tools(const QList<Transaction> &transactions,
                                                    const QDateTime &referenceDate)
{
    return {CategorySpendingTool{transactions, referenceDate}.tool(),
            SpendingSummaryTool{transactions, referenceDate}.tool(),
            MonthComparisonTool{transactions, referenceDate}.tool(),
            MerchantSpendingTool{transactions, referenceDate}.tool()};
}

QList<LanguageModelTool> SpendingChatService::sectionTools(const QList<Transaction> &transactions,
                                                           const QDateTime &referenceDate)
{
    // tools() returns a new list, so appending here leaves the set that ask() offers at four.
    return tools(transactions, referenceDate) << LargestExpensesTool{transactions, referenceDate}.tool();
}

ChatMessage SpendingChatService::ask(const QString &question, const QList<Transaction> &transactions,
                                     const QDateTime &referenceDate) const
{
    // Set first, so that a missing model and an unsuccessful response both leave this text in
    // place.
    QString content = L10n::insight_not_enough_data();
    if (m_model) {
        const LanguageModelTextResponse response =
            m_model->respondText(instructions(QLocale()), question, tools(transactions, referenceDate));
        // Must come before the dereference of `text` below.
        if (response.succeeded())
            content = *response.text;
    }
    return {QUuid::createUuid(), ChatMessage::Role::assistant, content, std::nullopt, Clock::now()};
}
