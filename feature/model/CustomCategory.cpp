/*
 * Converts a user-defined category to and from JSON and derives its raw form, colour and hash from
 * its fields. Reading goes through the file-local helpers, which return false and fill in the
 * optional error text, so fromJson gives up at the first key that fails. toJson and fromJson name
 * the same keys separately, so a change to one needs the same change in the other.
 */
#include "model/CustomCategory.h"

#include "core/UuidText.h"
#include "model/StandardGray.h"

#include <QJsonValue>

QString CustomCategory::identifier() const
{
    return rawValuePrefix.toString() + uuidText(id);
}

QColor CustomCategory::color() const
{
    return colorOrStandardGray(colorHex);
}

QJsonObject CustomCategory::toJson() const
{
    QJsonObject object;
    object.insert(u"id", uuidText(id));
    object.insert(u"name", name);
    object.insert(u"iconName", iconName);
    object.insert(u"colorHex", colorHex);
    object.insert(u"sortOrder", sortOrder);
    // Left out rather than written as null; fromJson reads a missing key back as no entity.
    if (entityId)
        object.insert(u"entityId", uuidText(*entityId));
    return object;
}

namespace {

// The result is false in every case, so a caller can report and leave in one return statement.
// With a null `error` the message is dropped.
bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

bool readString(const QJsonObject &object, QStringView key, QString &out, QString *error)
{
    const auto value = object.value(key);
    if (value.isUndefined())
        return fail(error, QStringLiteral("missing key \"%1\"").arg(key));
    if (!value.isString())
        return fail(error, QStringLiteral("key \"%1\" is not a string").arg(key));
    out = value.toString();
    return true;
}

// A missing key or a value that is not a string is already reported by readString. `out` is
// written only once the text has parsed.
bool readUuid(const QJsonObject &object, QStringView key, QUuid &out, QString *error)
{
    QString text;
    if (!readString(object, key, text, error))
        return false;
    const auto uuid = parseUuid(text);
    if (!uuid)
        return fail(error, QStringLiteral("key \"%1\" is not a UUID").arg(key));
    out = *uuid;
    return true;
}

} // namespace

std::optional<CustomCategory> CustomCategory::fromJson(const QJsonObject &object, QString *error)
{
    CustomCategory category;
    // The || chain stops at the first failure, so `error` names the first bad key in this order.
    if (!readUuid(object, u"id", category.id, error)
        || !readString(object, u"name", category.name, error)
        || !readString(object, u"iconName", category.iconName, error)
        || !readString(object, u"colorHex", category.colorHex, error))
        return std::nullopt;

    const auto order = object.value(u"sortOrder");
    if (order.isUndefined()) {
        fail(error, QStringLiteral("missing key \"sortOrder\""));
        return std::nullopt;
    }
    // toInteger gives its default for a fraction or a number beyond 64 bits; two
    // different defaults tell such a value from a real integer.
    if (!order.isDouble() || order.toInteger(0) != order.toInteger(1)) {
        // For 2.5 the two calls give 0 and 1 and the value is refused; for 7 both give 7.
        fail(error, QStringLiteral("key \"sortOrder\" is not an integer"));
        return std::nullopt;
    }
    category.sortOrder = order.toInteger();

    // A null counts as absent, but an entityId that is present and malformed fails the whole
    // category instead of being dropped.
    const auto entity = object.value(u"entityId");
    if (!entity.isUndefined() && !entity.isNull()) {
        QUuid uuid;
        if (!readUuid(object, u"entityId", uuid, error))
            return std::nullopt;
        category.entityId = uuid;
    }
    return category;
}

// Mixes the same fields that the defaulted operator== compares, so equal categories hash alike. A
// field added to the struct may be added here too, but one that equality ignores must not be.
size_t qHash(const CustomCategory &category, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, category.id);
    seed = combine(seed, category.name);
    seed = combine(seed, category.iconName);
    seed = combine(seed, category.colorHex);
    seed = combine(seed, category.sortOrder);
    seed = combine(seed, category.entityId.has_value());
    if (category.entityId)
        seed = combine(seed, *category.entityId);
    return seed;
}
