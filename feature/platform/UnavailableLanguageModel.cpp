#include "platform/UnavailableLanguageModel.h"

LanguageModel::Availability UnavailableLanguageModel::availability() const
{
    return Availability::unsupportedSystem;
}

LanguageModelResponse UnavailableLanguageModel::respond(const LanguageModelRequest &)
{
    return LanguageModelResponse::failed(QStringLiteral("no on-device language model on this system"));
}

LanguageModelTextResponse UnavailableLanguageModel::respondText(const QString &, const QString &,
                                                                const QList<LanguageModelTool> &)
{
    return LanguageModelTextResponse::failed(QStringLiteral("no on-device language model on this system"));
}
