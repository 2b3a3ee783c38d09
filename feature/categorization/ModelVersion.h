#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringView>

#include <compare>
#include <optional>

// A three-part version number of a classifier model or of the program. Value type.
class ModelVersion
{
public:
    // The version of the classifier model built into the program.
    static const ModelVersion bundled;

    constexpr ModelVersion(qint64 major, qint64 minor, qint64 patch) : m_major(major), m_minor(minor), m_patch(patch) {}

    // Lenient: the dot-separated pieces that read as whole signed 64-bit integers, in
    // order, as major, minor (0 when missing) and patch (0 when missing); none when no
    // piece reads so ("1.x.3" gives 1.3.0, "" and "." none).
    static std::optional<ModelVersion> fromString(QStringView text);
    // Strict: exactly three groups of ASCII digits ("4.6.1"), each fitting 64 bits. Use it
    // wherever the version ends up in a file name.
    static bool isStrictVersionText(QStringView text);

    qint64 major() const { return m_major; }
    qint64 minor() const { return m_minor; }
    qint64 patch() const { return m_patch; }

    // "4.6.1"
    QString string() const;

    // {"major", "minor", "patch"}; decoding needs all three as integers.
    QJsonObject toJson() const;
    static std::optional<ModelVersion> fromJson(const QJsonObject &object);

    // Major, then minor, then patch.
    friend constexpr auto operator<=>(const ModelVersion &, const ModelVersion &) = default;

private:
    qint64 m_major;
    qint64 m_minor;
    qint64 m_patch;
};
