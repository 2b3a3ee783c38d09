#include "platform/ScriptedLanguageModel.h"

#include <QJsonDocument>
#include <QJsonParseError>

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
    m_script.append({false, json, {}});
}

void ScriptedLanguageModel::addFailure(const QString &reason)
{
    std::lock_guard lock(m_mutex);
    m_script.append({true, {}, reason});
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
        step = m_script.takeFirst();
    }
    if (step.fails)
        return LanguageModelResponse::failed(step.reason);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(step.json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return LanguageModelResponse::failed(QStringLiteral("the answer is no JSON record"));
    return checked(request, document.object());
}
