#pragma once

#include "categorization/ModelVersion.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// One published classifier release: a row of the backend table "model_versions".
// Value type. Required keys: "version", "min_app_version", "created_at", "file_path",
// "file_size_mb"; "accuracy" (0), "release_notes" ("") may be missing, "file_hash" and
// "training_samples" may be absent. Other keys are ignored.
struct ModelManifest
{
    QString latestVersion;       // "version"
    QString minAppVersion;       // "min_app_version"
    QString releasedAt;          // "created_at", as sent
    double accuracy = 0;         // "accuracy"
    QString downloadURL;         // "file_path"
    double sizeMB = 0;           // "file_size_mb"
    QString changelog;           // "release_notes"
    std::optional<QString> fileHash;          // "file_hash"
    std::optional<qint64> trainingSamples;    // "training_samples"

    // latestVersion read leniently.
    std::optional<ModelVersion> version() const { return ModelVersion::fromString(latestVersion); }

    // None when a required key is missing or of the wrong type.
    static std::optional<ModelManifest> fromJson(const QJsonObject &row);
    // Every field; "file_hash" and "training_samples" only when present.
    QJsonObject toJson() const;

    bool operator==(const ModelManifest &) const = default;
};
