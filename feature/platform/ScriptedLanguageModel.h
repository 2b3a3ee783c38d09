#pragma once

#include "platform/LanguageModel.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <mutex>

// A language model for tests: answers from a script, in order, and records every
// request it got. A scripted answer is JSON text, checked against the request's schema
// like a real model's; a scripted failure fails the request. A free-text request takes
// the scripted tool calls in front of its answer: each names a tool offered with the
// request and carries its arguments as JSON text, checked against the tool's record
// (a call that names no offered tool or does not fit fails the request). With the script
// used up, requests fail. Thread-safe.
class ScriptedLanguageModel final : public LanguageModel
{
public:
    explicit ScriptedLanguageModel(Availability availability = Availability::available);

    void setAvailability(Availability availability);
    // The next request is answered with this JSON text (which need not be valid).
    void addAnswer(const QByteArray &json);
    // The next request fails with this reason.
    void addFailure(const QString &reason);

    // The next free-text request calls this tool with these arguments first.
    void addToolCall(const QString &toolName, const QByteArray &argumentsJson);
    // The next free-text request is answered with this text.
    void addTextAnswer(const QString &text);

    // What one free-text request got and what its tools answered, in call order.
    struct TextRequest
    {
        QString instructions;
        QString prompt;
        QStringList toolNames;
        QList<QJsonObject> toolSchemas;  // each tool's arguments as JSON Schema
        QStringList toolResults;
    };

    QList<LanguageModelRequest> requests() const;
    QList<TextRequest> textRequests() const;
    int availabilityChecks() const;

    Availability availability() const override;
    LanguageModelResponse respond(const LanguageModelRequest &request) override;
    LanguageModelTextResponse respondText(const QString &instructions, const QString &prompt,
                                          const QList<LanguageModelTool> &tools) override;

private:
    struct Step
    {
        enum class Kind { json, failure, toolCall, text };
        Kind kind = Kind::json;
        QByteArray json;   // an answer, or a tool call's arguments
        QString text;      // a failure's reason, a tool's name or a free-text answer
    };

    mutable std::mutex m_mutex;
    Availability m_availability;
    QList<Step> m_script;
    QList<LanguageModelRequest> m_requests;
    QList<TextRequest> m_textRequests;
    mutable int m_availabilityChecks = 0;
};
