/*
 * Reads versions from text or JSON and writes them back in both forms. The lenient text reader and
 * the strict check share one integer parser: the first skips pieces that the parser refuses, the
 * second rejects the whole text. JSON takes a separate path, since its numbers arrive as doubles
 * and must prove whole before conversion.
 */
#include "categorization/ModelVersion.h"

#include <QJsonValue>

#include <cmath>
#include <limits>

const ModelVersion ModelVersion::bundled(4, 6, 1);

namespace {

// An optional sign, then ASCII digits only, within the signed 64-bit range.
std::optional<qint64> wholeNumber(QStringView piece)
{
    if (piece.isEmpty())
        return std::nullopt;
    qsizetype start = 0;
    bool negative = false;
    if (piece.front() == u'+' || piece.front() == u'-') {
        negative = piece.front() == u'-';
        start = 1;
    }
    if (start == piece.size())
        return std::nullopt;
    // Accumulate towards the negative side, which holds one more value.
    qint64 value = 0;
    for (qsizetype i = start; i < piece.size(); ++i) {
        const char16_t c = piece[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Tests before multiplying, because signed overflow is undefined. Division truncates
        // towards zero, so with value at -922337203685477580 a digit of 8 still passes and lands
        // on the minimum, while 9 is refused.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so 9223372036854775808 without a minus sign is
        // refused here.
        if (value == std::numeric_limits<qint64>::min())
            return std::nullopt;
        value = -value;
    }
    return value;
}

std::optional<qint64> integerMember(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // Up to 2^53 a double holds each whole number exactly; 4.5 fails the floor comparison.
    if (!std::isfinite(d) || d != std::floor(d) || std::abs(d) > 9007199254740992.0)
        return std::nullopt;
    return qint64(d);
}

} // namespace

std::optional<ModelVersion> ModelVersion::fromString(QStringView text)
{
    qint64 parts[3] = {0, 0, 0};
    int kept = 0;
    for (QStringView piece : text.split(u'.', Qt::SkipEmptyParts)) {
        if (kept == 3)
            break;
        // Only accepted pieces advance kept, so "1.x.2.3.4" gives 1.2.3 and the 4 is ignored.
        if (const auto number = wholeNumber(piece))
            parts[kept++] = *number;
    }
    if (kept == 0)
        return std::nullopt;
    return ModelVersion(parts[0], parts[1], parts[2]);
}

bool ModelVersion::isStrictVersionText(QStringView text)
{
    // Empty pieces are kept here: "4..1" splits into three and fails on the empty one, "4.6.1."
    // splits into four.
    const QList<QStringView> pieces = text.split(u'.');
    if (pieces.size() != 3)
        return false;
    for (QStringView piece : pieces) {
        if (piece.isEmpty() || piece.front() == u'+' || piece.front() == u'-' || !wholeNumber(piece))
            return false;
    }
    return true;
}

QString ModelVersion::string() const
{
    return QStringLiteral("%1.%2.%3").arg(m_major).arg(m_minor).arg(m_patch);
}

QJsonObject ModelVersion::toJson() const
{
    return {{QStringLiteral("major"), double(m_major)},
            {QStringLiteral("minor"), double(m_minor)},
            {QStringLiteral("patch"), double(m_patch)}};
}

std::optional<ModelVersion> ModelVersion::fromJson(const QJsonObject &object)
{
    const auto major = integerMember(object, QStringLiteral("major"));
    const auto minor = integerMember(object, QStringLiteral("minor"));
    const auto patch = integerMember(object, QStringLiteral("patch"));
    if (!major || !minor || !patch)
        return std::nullopt;
    return ModelVersion(*major, *minor, *patch);
}
