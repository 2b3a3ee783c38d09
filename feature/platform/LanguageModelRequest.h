#pragma once

#include "platform/GenerationSchema.h"

#include <QString>

// One request to the on-device language model: a fresh session with these
// instructions and no tools, one prompt, one answer of this shape.
struct LanguageModelRequest
{
    QString instructions;
    QString prompt;
    GenerationSchema schema;
};
