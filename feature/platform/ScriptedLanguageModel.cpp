/*
 * Plays back a queue of scripted steps in place of a real model. The add functions append to the
 * queue, and respond() and respondText() take steps from its front, so both draw on the same
 * script and the order of requests matters. Each request is recorded before its first step is
 * taken, so one that fails is recorded as well. One mutex guards the script, the records and the
 * availability, and is released while a tool runs.
 */
#include "platform/ScriptedLanguageModel.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>

ScriptedLanguageModel::ScriptedLanguageModel(Availability availability)
    : m_availability(availability)
{
}

void ScriptedLanguageModel::setAvailability(Availability availability)
{
    std::lock_guard lock(m_mutex);
    m_availability = availability;
}

void ScriptedLanguageModel::addAnswer(const QByteArray &json)
{
    std::lock_guard lock(m_mutex);
    // The fields are kind, json, text; the meaning of the last two depends on the kind, and a tool
    // call keeps its tool's name in `text`.
    m_script.append({Step::Kind::json, json, {}});
}

void ScriptedLanguageModel::addFailure(const QString &reason)
{
    std::lock_guard lock(m_mutex);
    m_script.append({Step::Kind::failure, {}, reason});
}

void ScriptedLanguageModel::addToolCall(const QString &toolName, const QByteArray &argumentsJson)
{
    std::lock_guard lock(m_mutex);
    m_script.append({Step::Kind::toolCall, argumentsJson, toolName});
}

void ScriptedLanguageModel::addTextAnswer(const QString &text)
{
    std::lock_guard lock(m_mutex);
    m_script.append({Step::Kind::text, {}, text});
}

QList<ScriptedLanguageModel::TextRequest> ScriptedLanguageModel::textRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_textRequests;
}

QList<LanguageModelRequest> ScriptedLanguageModel::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int ScriptedLanguageModel::availabilityChecks() const
{
    std::lock_guard lock(m_mutex);
    return m_availabilityChecks;
}

LanguageModel::Availability ScriptedLanguageModel::availability() const
{
    std::lock_guard lock(m_mutex);
    // isAvailable() ends up here too, so it counts as a check.
    ++m_availabilityChecks;
    return m_availability;
}

LanguageModelResponse ScriptedLanguageModel::respond(const LanguageModelRequest &request)
{
    Step step;
    {
        std::lock_guard lock(m_mutex);
        m_requests.append(request);
        if (m_script.isEmpty())
            return LanguageModelResponse::failed(QStringLiteral("no scripted answer left"));
        // The step is used up even when its kind does not suit this request; it is not put back
        // for a later respondText().
        step = m_script.takeFirst();
    }
    if (step.kind == Step::Kind::failure)
        return LanguageModelResponse::failed(step.text);
    if (step.kind != Step::Kind::json)
        return LanguageModelResponse::failed(QStringLiteral("the script holds no record answer here"));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(step.json, &error);
    // Valid JSON is not enough: a text such as [1] parses without error but is no object, and
    // fails here before the schema is looked at.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return LanguageModelResponse::failed(QStringLiteral("the answer is no JSON record"));
    return checked(request, document.object());
}

LanguageModelTextResponse ScriptedLanguageModel::respondText(const QString &instructions, const QString &prompt,
                                                             const QList<LanguageModelTool> &tools)
{
    qsizetype index;
    {
        std::lock_guard lock(m_mutex);
        TextRequest request{instructions, prompt, {}, {}, {}};
        for (const LanguageModelTool &tool : tools) {
            request.toolNames.append(tool.name);
            request.toolSchemas.append(tool.arguments.toJson());
        }
        m_textRequests.append(request);
        // An index, not a reference, because other requests may append and move the list's storage
        // while the tools run. Entries are not removed, so the index stays valid.
        index = m_textRequests.size() - 1;
    }
    // Each round takes one step, and only a tool call leads to another round. With a tool call and
    // then the text "ok" in the script, the first round runs the tool and records its result, and
    // the second returns "ok".
    for (;;) {
        Step step;
        {
            std::lock_guard lock(m_mutex);
            if (m_script.isEmpty())
                return LanguageModelTextResponse::failed(QStringLiteral("no scripted answer left"));
            step = m_script.takeFirst();
        }
        switch (step.kind) {
        case Step::Kind::failure: return LanguageModelTextResponse::failed(step.text);
        case Step::Kind::text: return LanguageModelTextResponse::answer(step.text);
        case Step::Kind::json: return LanguageModelTextResponse::failed(QStringLiteral("the script holds a record answer here"));
        case Step::Kind::toolCall: break;
        }
        const auto tool = std::find_if(tools.cbegin(), tools.cend(),
                                       [&](const LanguageModelTool &candidate) { return candidate.name == step.text; });
        if (tool == tools.cend())
            return LanguageModelTextResponse::failed(QStringLiteral("a call of a tool that was not offered"));
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(step.json, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject() || !tool->arguments.accepts(document.object()))
            return LanguageModelTextResponse::failed(QStringLiteral("tool arguments that do not fit"));
        // Called without the lock, so a tool may itself use this model; the mutex is not recursive
        // and would otherwise deadlock. A tool without a function gives an empty result, which is
        // recorded like any other.
        const QString result = tool->call ? tool->call(document.object()) : QString();
        // This lock ends with the round, before the next one locks the mutex again.
        std::lock_guard lock(m_mutex);
        m_textRequests[index].toolResults.append(result);
    }
}
