#pragma once

#include <QColor>
#include <QHashFunctions>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

// A category the user defined. Its raw form in a transaction is "custom:" + upper-case UUID.
struct CustomCategory
{
    static constexpr QStringView rawValuePrefix = u"custom:";

    QUuid id;
    QString name;
    QString iconName;
    QString colorHex;
    qint64 sortOrder = 0;
    std::optional<QUuid> entityId;

    // The raw form: "custom:" followed by the canonical upper-case UUID text.
    QString identifier() const;
    // Parsed from colorHex; the standard gray when that does not parse.
    QColor color() const;

    // Keys "id", "name", "iconName", "colorHex", "sortOrder", and "entityId" only when set.
    QJsonObject toJson() const;
    // Every key but "entityId" is required and must have its type; `error` says what failed.
    static std::optional<CustomCategory> fromJson(const QJsonObject &object, QString *error = nullptr);

    bool operator==(const CustomCategory &) const = default;
};

// All six fields in order; entityId as a presence flag, then the UUID when present.
size_t qHash(const CustomCategory &category, size_t seed = 0) noexcept;
