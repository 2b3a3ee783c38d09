#include "model/SyncedCategoryDTO.h"

#include <QJsonValue>

#include <cmath>

namespace {
bool readRequiredText(const QJsonObject &json, const char *name, QString &out, QString *error)
{
    const QJsonValue value = json.value(QLatin1String(name));
    if (!value.isString()) {
        if (error)
            *error = value.isUndefined() || value.isNull() ? QStringLiteral("missing key \"%1\"").arg(QLatin1String(name))
                                                           : QStringLiteral("wrong type for \"%1\"").arg(QLatin1String(name));
        return false;
    }
    out = value.toString();
    return true;
}

bool readOptionalText(const QJsonObject &json, const char *name, QString &out, QString *error)
{
    const QJsonValue value = json.value(QLatin1String(name));
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString()) {
        if (error)
            *error = QStringLiteral("wrong type for \"%1\"").arg(QLatin1String(name));
        return false;
    }
    out = value.toString();
    return true;
}
} // namespace

std::optional<SyncedCategoryDTO> SyncedCategoryDTO::decode(const QJsonObject &json, QString *error)
{
    SyncedCategoryDTO dto;
    if (!readRequiredText(json, "key", dto.key, error) || !readRequiredText(json, "label_nl", dto.labelNl, error)
        || !readRequiredText(json, "label_fr", dto.labelFr, error)
        || !readRequiredText(json, "label_en", dto.labelEn, error)
        || !readRequiredText(json, "source", dto.source, error)
        || !readOptionalText(json, "icon_name", dto.iconName, error)
        || !readOptionalText(json, "color_hex", dto.colorHex, error))
        return std::nullopt;

    const QJsonValue sort = json.value(QLatin1String("sort_order"));
    if (!sort.isUndefined() && !sort.isNull()) {
        // An integer is required; 2.5 or a text is a type error, as a strict decoder reports it.
        const double d = sort.isDouble() ? sort.toDouble() : std::nan("");
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e15) {
            if (error)
                *error = QStringLiteral("wrong type for \"sort_order\"");
            return std::nullopt;
        }
        dto.sortOrder = qint64(d);
    }
    return dto;
}

QJsonObject SyncedCategoryDTO::encode() const
{
    QJsonObject json;
    json.insert(QStringLiteral("key"), key);
    json.insert(QStringLiteral("label_nl"), labelNl);
    json.insert(QStringLiteral("label_fr"), labelFr);
    json.insert(QStringLiteral("label_en"), labelEn);
    json.insert(QStringLiteral("icon_name"), iconName);
    json.insert(QStringLiteral("color_hex"), colorHex);
    json.insert(QStringLiteral("source"), source);
    json.insert(QStringLiteral("sort_order"), sortOrder);
    return json;
}
