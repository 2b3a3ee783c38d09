#pragma once

#include "core/OwnerOnlyFile.h"

#include <QString>

#include <optional>

// A file's failed write as the user reads it: a disk without room named in their language
// (the folder of `path` in it), any other failure with the system's reason. None for none.
// Any thread.
std::optional<QString> failureText(const std::optional<OwnerOnlyFile::Failure> &failure, const QString &path);
