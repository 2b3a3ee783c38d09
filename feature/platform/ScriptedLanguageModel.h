#pragma once

#include "platform/LanguageModel.h"

#include <QByteArray>
#include <QList>

#include <mutex>

// A language model for tests: answers from a script, in order, and records every
// request it got. A scripted answer is JSON text, checked against the request's schema
// like a real model's; a scripted failure fails the request. With the script used up,
// requests fail. Thread-safe.
class ScriptedLanguageModel final : public LanguageModel
{
public:
    explicit ScriptedLanguageModel(Availability availability = Availability::available);

    void setAvailability(Availability availability);
    // The next request is answered with this JSON text (which need not be valid).
    void addAnswer(const QByteArray &json);
    // The next request fails with this reason.
    void addFailure(const QString &reason);

    QList<LanguageModelRequest> requests() const;
    int availabilityChecks() const;

    Availability availability() const override;
    LanguageModelResponse respond(const LanguageModelRequest &request) override;

private:
    struct Step
    {
        bool fails = false;
        QByteArray json;
        QString reason;
    };

    mutable std::mutex m_mutex;
    Availability m_availability;
    QList<Step> m_script;
    QList<LanguageModelRequest> m_requests;
    mutable int m_availabilityChecks = 0;
};
