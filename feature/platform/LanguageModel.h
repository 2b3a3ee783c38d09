#pragma once

#include "platform/LanguageModelRequest.h"
#include "platform/LanguageModelResponse.h"

#include <QJsonObject>

#include <memory>

// The on-device language model. Callers ask isAvailable() first and take their
// rule-based path when it is not. respond() blocks until the model has answered, so it
// is called from a worker thread, never the GUI thread; implementations are
// thread-safe. An answer that does not fit the request's schema is a failure.
class LanguageModel
{
public:
    enum class Availability { available, unsupportedSystem, notReady };

    virtual ~LanguageModel();

    virtual Availability availability() const = 0;
    bool isAvailable() const { return availability() == Availability::available; }

    // One request in a session of its own, no time-out and no retry.
    virtual LanguageModelResponse respond(const LanguageModelRequest &request) = 0;

    // The model of this system (shared, never null).
    static std::shared_ptr<LanguageModel> system();

protected:
    // What every implementation hands back: the decoded record when it fits the
    // schema, otherwise a failure.
    static LanguageModelResponse checked(const LanguageModelRequest &request, const QJsonObject &answer);
};
