#pragma once

#include "platform/LanguageModel.h"

// The language model on this platform: there is none, so every caller takes its
// unavailable path. respond() and respondText()
// fail without doing anything.
class UnavailableLanguageModel final : public LanguageModel
{
public:
    Availability availability() const override;
    LanguageModelResponse respond(const LanguageModelRequest &request) override;
    LanguageModelTextResponse respondText(const QString &instructions, const QString &prompt,
                                          const QList<LanguageModelTool> &tools) override;
};
