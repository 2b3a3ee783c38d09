#pragma once

#include "analysis/ChatMessage.h"
#include "model/Transaction.h"
#include "platform/LanguageModel.h"
#include "platform/LanguageModelTool.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

#include <memory>

// One spending question answered by the on-device model with the four spending tools,
// which compute the figures from the given transactions. Every failure (no model, a
// refused answer, unreadable tool arguments) becomes the same assistant message, the
// text of "insight_not_enough_data"; the reason is neither shown nor logged. On this
// platform the model is our own SpendingAnswerModel once the application has registered
// it. ask() blocks: call it off the GUI thread.
class SpendingChatService
{
public:
    explicit SpendingChatService(std::shared_ptr<LanguageModel> model = LanguageModel::system());

    bool isAvailable() const;
    // Never fails; does not ask isAvailable() itself.
    ChatMessage ask(const QString &question, const QList<Transaction> &transactions,
                    const QDateTime &referenceDate) const;

    // Empty for a locale equivalent to en_US, else "The person's locale is nl_BE.".
    static QString localeLine(const QLocale &locale);
    // "Dutch" for nl, "French" for fr, else "English".
    static QString replyLanguage(const QLocale &locale);
    static QString instructions(const QLocale &locale);
    // The four tools over the transactions, in the order the session offers them.
    static QList<LanguageModelTool> tools(const QList<Transaction> &transactions, const QDateTime &referenceDate);
    // What the Ask-AI section's on-device session gets beside its fact sheet, for the
    // months and details the sheet does not hold: the four and the largest expenses.
    static QList<LanguageModelTool> sectionTools(const QList<Transaction> &transactions, const QDateTime &referenceDate);

private:
    std::shared_ptr<LanguageModel> m_model;
};
