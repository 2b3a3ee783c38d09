#include "platform/LanguageModel.h"

#include "platform/UnavailableLanguageModel.h"

LanguageModel::~LanguageModel() = default;

std::shared_ptr<LanguageModel> LanguageModel::system()
{
    static const std::shared_ptr<LanguageModel> model = std::make_shared<UnavailableLanguageModel>();
    return model;
}

LanguageModelResponse LanguageModel::checked(const LanguageModelRequest &request, const QJsonObject &answer)
{
    if (!request.schema.accepts(answer))
        return LanguageModelResponse::failed(QStringLiteral("the answer does not fit the schema"));
    return LanguageModelResponse::answer(answer);
}
