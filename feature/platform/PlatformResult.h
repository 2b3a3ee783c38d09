#pragma once

#include "core/Result.h"

#include <QString>

// A failure of a platform layer, described by a text that can be shown as it is.
struct PlatformError
{
    QString description;
};

// The outcome of a platform-layer operation: a value or a PlatformError.
template<typename T>
using PlatformResult = Result<T, PlatformError>;
