#pragma once

#include "platform/LanguageModelRequest.h"
#include "platform/LanguageModelResponse.h"
#include "platform/LanguageModelTool.h"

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
    // One prompt in a fresh session with these instructions and tools (none: a plain
    // answer), answered in free text. The model may call the tools any number of times
    // before it answers. Blocks like respond().
    virtual LanguageModelTextResponse respondText(const QString &instructions, const QString &prompt,
                                                  const QList<LanguageModelTool> &tools) = 0;

    // The model of this system (shared, never null): the one registered at start-up,
    // else one that reports itself unavailable.
    static std::shared_ptr<LanguageModel> system();
    // Made the model of this system; none puts back the unavailable one. Call it at
    // start-up, before anything asks for system(): callers keep the model they got.
    static void registerSystem(std::shared_ptr<LanguageModel> model);

protected:
    // What every implementation hands back: the decoded record when it fits the
    // schema, otherwise a failure.
    static LanguageModelResponse checked(const LanguageModelRequest &request, const QJsonObject &answer);
};
