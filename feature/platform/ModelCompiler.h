#pragma once

#include "platform/PlatformResult.h"

#include <QString>

// The package form of a model (by convention "*.mlpackage"): one file holding a model
// folder's "model.json" and "weights.bin" behind a magic line and their lengths
// (little-endian). Compiling is unpacking it into a new folder and opening the result,
// so only a usable model comes out. Stateless; any thread.
class ModelCompiler
{
public:
    static constexpr qint64 maximumPackageBytes = 17 * 1024 * 1024;

    // Unpacks `packageFile` into a new folder "<name>.mlmodelc" inside `targetDirectory`
    // (which must exist) and gives that folder. On failure nothing is left behind.
    static PlatformResult<QString> compile(const QString &packageFile, const QString &targetDirectory,
                                           const QString &name = QStringLiteral("Model"));
    // Packs a model folder into one package file.
    static PlatformResult<void> pack(const QString &modelFolder, const QString &packageFile);
};
