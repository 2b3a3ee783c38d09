#pragma once

#include "platform/LanguageModel.h"

// The language model on this platform: there is none, so every caller takes its
// unavailable path. respond() fails without doing anything.
class UnavailableLanguageModel final : public LanguageModel
{
public:
    Availability availability() const override;
    LanguageModelResponse respond(const LanguageModelRequest &request) override;
};
