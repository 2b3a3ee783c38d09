/*
 * Converts one category's alert settings to and from JSON. Reading is all or nothing: a wrong type
 * or an unusable value in any known member rejects the whole object, so a caller never gets
 * half-read settings.
 */
#include "analysis/CategoryAlertThreshold.h"

#include <QJsonValue>

QJsonObject CategoryAlertThreshold::toJson() const
{
    QJsonObject object{{QStringLiteral("threshold"), threshold}, {QStringLiteral("enabled"), enabled}};
    // Unset options are left out rather than written as null; the reader accepts both forms.
    if (comparisonPeriod)
        object.insert(QStringLiteral("comparisonPeriod"), rawValue(*comparisonPeriod));
    if (budgetLimit)
        object.insert(QStringLiteral("budgetLimit"), budgetLimit->toDouble());
    return object;
}

std::optional<CategoryAlertThreshold> CategoryAlertThreshold::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue threshold = object.value(QStringLiteral("threshold"));
    const QJsonValue enabled = object.value(QStringLiteral("enabled"));
    if (!threshold.isDouble() || !enabled.isBool())
        return std::nullopt;
    CategoryAlertThreshold result;
    result.threshold = threshold.toDouble();
    result.enabled = enabled.toBool();
    const QJsonValue period = object.value(QStringLiteral("comparisonPeriod"));
    // Absent and null both mean no own baseline, but a value that is present must be valid.
    if (!period.isUndefined() && !period.isNull()) {
        if (!period.isString())
            return std::nullopt;
        result.comparisonPeriod = fromRawValue<ComparisonPeriod>(period.toString());
        // An unknown name must fail here, because an empty period would otherwise pass for the
        // global baseline.
        if (!result.comparisonPeriod)
            return std::nullopt;
    }
    const QJsonValue limit = object.value(QStringLiteral("budgetLimit"));
    if (!limit.isUndefined() && !limit.isNull()) {
        if (!limit.isDouble())
            return std::nullopt;
        result.budgetLimit = Decimal::fromDouble(limit.toDouble());
        // A number that yields no Decimal rejects the object instead of silently dropping the
        // budget.
        if (!result.budgetLimit)
            return std::nullopt;
    }
    return result;
}
