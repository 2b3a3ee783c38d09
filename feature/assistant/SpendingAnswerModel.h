#pragma once

#include "platform/LanguageModel.h"

#include <QList>
#include <QString>
#include <QStringList>

// The on-device language model of this system, our own: it answers the spending questions
// that the fact sheet's figures or the spending tools can answer, deterministically, on
// the machine, sending nothing anywhere. The question's words (QuestionIntent, in the
// language of the texts shown) pick the intent, category and month; the answer is at most
// three sentences of the localised answer texts, money in the program's euro form. A
// session without tools reads the fact sheet in its instructions; a session with the
// spending tools calls the matching tool as a model would and reads its text; a session
// with both takes the sheet's figures and calls a tool for what the sheet lacks. A question
// it cannot answer gets one sentence naming what it answers and that a local model server
// gives free-form answers, never a figure. Records (respond()) are refused, so the import's
// callers take their rule-based path. Stateless and thread-safe.
class SpendingAnswerModel final : public LanguageModel
{
public:
    Availability availability() const override;
    LanguageModelResponse respond(const LanguageModelRequest &request) override;
    LanguageModelTextResponse respondText(const QString &instructions, const QString &prompt,
                                          const QList<LanguageModelTool> &tools) override;

    // The answer to `question` from a fact sheet's lines, and from the spending tools among
    // `tools` for a month or a detail the sheet does not hold; without a sheet, the tools'
    // answer, or the decline when there are none.
    static QString answerFromFacts(const QString &question, const QStringList &factLines,
                                   const QList<LanguageModelTool> &tools = {});
    // The answer to `question` by calling the spending tools among `tools`.
    static QString answerWithTools(const QString &question, const QList<LanguageModelTool> &tools);
};
