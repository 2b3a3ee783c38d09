/*
 * Converts the record of an installed model to and from compact JSON and derives its folder name.
 * The date travels as seconds from a fixed UTC instant, with milliseconds as the fraction, and
 * both directions use the same reference. Reading is all or nothing: a record comes back only when
 * every field has passed its check.
 */
#include "categorization/InstalledModelInfo.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <cmath>

namespace {

// The reference instant of the stored dates.
const QDateTime &referenceDate()
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return reference;
}

} // namespace

QString InstalledModelInfo::folderName(const QString &version)
{
    // The version goes in exactly as written, so "1.2" and "1.2.0" name different folders.
    return QStringLiteral("NorraClassifier_v") + version + QStringLiteral(".mlmodelc");
}

QByteArray InstalledModelInfo::toJson() const
{
    // Dividing by 1000.0 keeps the milliseconds: 1500 ms after the reference is stored as 1.5.
    const double seconds = double(referenceDate().msecsTo(installedAt)) / 1000.0;
    const QJsonObject object{{QStringLiteral("version"), version},
                             {QStringLiteral("installedAt"), seconds},
                             {QStringLiteral("accuracy"), accuracy},
                             {QStringLiteral("modelPath"), modelPath}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<InstalledModelInfo> InstalledModelInfo::fromJson(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Valid JSON can also be an array at the top, which is refused as well.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();
    const QJsonValue version = o.value(QStringLiteral("version"));
    const QJsonValue installedAt = o.value(QStringLiteral("installedAt"));
    const QJsonValue accuracy = o.value(QStringLiteral("accuracy"));
    const QJsonValue modelPath = o.value(QStringLiteral("modelPath"));
    // An absent key reads as an undefined value and fails these tests just like a wrong type. Only
    // types are checked: the version's syntax is left to modelVersion().
    if (!version.isString() || !installedAt.isDouble() || !accuracy.isDouble() || !modelPath.isString())
        return std::nullopt;
    const double seconds = installedAt.toDouble();
    // Beyond about ±285,000 years the milliseconds no longer fit.
    if (!std::isfinite(seconds) || std::abs(seconds) > 9.0e12)
        return std::nullopt;
    InstalledModelInfo info;
    info.version = version.toString();
    // The bound above keeps the product within 9.0e15, below 2^53, where a double still holds
    // every whole number. Rounding rather than truncating brings back the stored millisecond when
    // the product lands just under it.
    info.installedAt = referenceDate().addMSecs(qint64(std::llround(seconds * 1000.0)));
    info.accuracy = accuracy.toDouble();
    info.modelPath = modelPath.toString();
    return info;
}
