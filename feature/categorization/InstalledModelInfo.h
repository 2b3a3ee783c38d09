#pragma once

#include "categorization/ModelVersion.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The record of the installed downloaded classifier model, kept as
// "installed_model.json" in the models folder: a compact JSON object with the keys
// "version", "installedAt" (seconds since 2001-01-01T00:00:00Z, a number), "accuracy"
// and "modelPath" (the folder name inside the models folder). Value type.
struct InstalledModelInfo
{
    QString version;
    QDateTime installedAt;
    double accuracy = 0;
    QString modelPath;

    // version read leniently.
    std::optional<ModelVersion> modelVersion() const { return ModelVersion::fromString(version); }

    // The only folder name an installed release of `version` may have.
    static QString folderName(const QString &version);

    QByteArray toJson() const;
    // None unless all four keys are present with their types.
    static std::optional<InstalledModelInfo> fromJson(const QByteArray &json);

    bool operator==(const InstalledModelInfo &) const = default;
};
