/*
 * Holds the process-wide model behind one mutex and checks answers against their schema.
 */
#include "platform/LanguageModel.h"

#include "platform/UnavailableLanguageModel.h"

#include <mutex>

LanguageModel::~LanguageModel() = default;

namespace {

std::mutex systemMutex;

std::shared_ptr<LanguageModel> &systemModel()
{
    static std::shared_ptr<LanguageModel> model = std::make_shared<UnavailableLanguageModel>();
    return model;
}

} // namespace

std::shared_ptr<LanguageModel> LanguageModel::system()
{
    // The pointer is copied under the lock, so a caller's model lives on after registerSystem()
    // replaces it.
    std::lock_guard lock(systemMutex);
    return systemModel();
}

void LanguageModel::registerSystem(std::shared_ptr<LanguageModel> model)
{
    std::lock_guard lock(systemMutex);
    // A replaced model that nobody else holds is destroyed here, with the lock held.
    systemModel() = model ? std::move(model) : std::make_shared<UnavailableLanguageModel>();
}

LanguageModelResponse LanguageModel::checked(const LanguageModelRequest &request, const QJsonObject &answer)
{
    if (!request.schema.accepts(answer))
        return LanguageModelResponse::failed(QStringLiteral("the answer does not fit the schema"));
    return LanguageModelResponse::answer(answer);
}
