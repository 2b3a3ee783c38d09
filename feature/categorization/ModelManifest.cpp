/*
 * Converts a release between its JSON row and ModelManifest. Reading is strict about types: a
 * present value of the wrong type fails the whole row instead of falling back to a default, so a
 * caller gets either a complete manifest or none.
 */
#include "categorization/ModelManifest.h"

#include <QJsonValue>

#include <cmath>

namespace {

// Writes `out` only on success; a missing key, null or a number gives false and leaves it as it
// was.
bool readText(const QJsonObject &row, const char *key, QString &out)
{
    const QJsonValue value = row.value(QLatin1String(key));
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

bool readNumber(const QJsonObject &row, const char *key, double &out)
{
    const QJsonValue value = row.value(QLatin1String(key));
    if (!value.isDouble())
        return false;
    out = value.toDouble();
    return true;
}

} // namespace

std::optional<ModelManifest> ModelManifest::fromJson(const QJsonObject &row)
{
    ModelManifest m;
    if (!readText(row, "version", m.latestVersion) || !readText(row, "min_app_version", m.minAppVersion)
        || !readText(row, "created_at", m.releasedAt) || !readText(row, "file_path", m.downloadURL)
        || !readNumber(row, "file_size_mb", m.sizeMB))
        return std::nullopt;
    // Optional keys: missing or null is the default; present with another type fails the row.
    const auto optionalPresent = [&](const char *key) {
        const QJsonValue v = row.value(QLatin1String(key));
        return !(v.isUndefined() || v.isNull());
    };
    if (optionalPresent("accuracy") && !readNumber(row, "accuracy", m.accuracy))
        return std::nullopt;
    if (optionalPresent("release_notes") && !readText(row, "release_notes", m.changelog))
        return std::nullopt;
    if (optionalPresent("file_hash")) {
        QString hash;
        if (!readText(row, "file_hash", hash))
            return std::nullopt;
        m.fileHash = hash;
    }
    // The count must be whole and at most 2^53 in size, the range in which a double holds each
    // integer exactly. 1200 is taken, 1200.5 fails the row.
    if (optionalPresent("training_samples")) {
        double samples = 0;
        if (!readNumber(row, "training_samples", samples) || samples != std::floor(samples)
            || std::abs(samples) > 9007199254740992.0)
            return std::nullopt;
        m.trainingSamples = qint64(samples);
    }
    return m;
}

// Accuracy and release notes are written even at their defaults, so reading the result back gives
// equal values.
QJsonObject ModelManifest::toJson() const
{
    QJsonObject row{{QStringLiteral("version"), latestVersion},
                    {QStringLiteral("min_app_version"), minAppVersion},
                    {QStringLiteral("created_at"), releasedAt},
                    {QStringLiteral("accuracy"), accuracy},
                    {QStringLiteral("file_path"), downloadURL},
                    {QStringLiteral("file_size_mb"), sizeMB},
                    {QStringLiteral("release_notes"), changelog}};
    if (fileHash)
        row.insert(QStringLiteral("file_hash"), *fileHash);
    if (trainingSamples)
        row.insert(QStringLiteral("training_samples"), double(*trainingSamples));
    return row;
}
