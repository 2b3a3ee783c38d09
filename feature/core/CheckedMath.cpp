/*
 * Turns doubles into integers, and adds, subtracts and multiplies integers, without undefined
 * behaviour. Each conversion rounds within the double type, then tests the range and casts last;
 * fromWhole() and clampWhole() hold the 64-bit test for their callers. The arithmetic uses
 * compiler built-ins that report an overflow instead of causing it. Number text is gathered in 64
 * bits and then fitted to an int.
 */
#include "core/CheckedMath.h"

#include <cmath>
#include <limits>

// 2^63 and 2^31 are exact doubles; every double strictly inside (-2^63 - 1, 2^63) truncates
// to a value that fits.
static constexpr double kTwo63 = 9223372036854775808.0;
static constexpr double kTwo31 = 2147483648.0;

static std::optional<qint64> fromWhole(double whole)
{
    // The upper bound is exclusive since 2^63 is one more than the largest qint64, while -2^63 is
    // the smallest and is allowed.
    if (!(whole >= -kTwo63 && whole < kTwo63))  // also false for NaN
        return std::nullopt;
    return static_cast<qint64>(whole);
}

std::optional<qint64> checkedToInt64(double value)
{
    return fromWhole(std::trunc(value));
}

std::optional<int> checkedToInt(double value)
{
    // Truncating before the test lets -2147483648.9 through as -2147483648; untruncated it would
    // fall below the lower bound.
    const double whole = std::trunc(value);
    if (!(whole >= -kTwo31 && whole < kTwo31))
        return std::nullopt;
    return static_cast<int>(whole);
}

std::optional<qint64> checkedRoundToInt(double value)
{
    return fromWhole(std::round(value));
}

std::optional<qint64> checkedFloorToInt(double value)
{
    return fromWhole(std::floor(value));
}

std::optional<qint64> checkedCeilToInt(double value)
{
    return fromWhole(std::ceil(value));
}

static qint64 clampWhole(double whole)
{
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(whole))
        return 0;
    if (whole >= kTwo63)
        return std::numeric_limits<qint64>::max();
    if (whole < -kTwo63)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(whole);
}

qint64 clampedToInt64(double value)
{
    return clampWhole(std::trunc(value));
}

int clampedToInt(double value)
{
    const double whole = std::trunc(value);
    if (std::isnan(whole))
        return 0;
    if (whole >= kTwo31)
        return std::numeric_limits<int>::max();
    if (whole < -kTwo31)
        return std::numeric_limits<int>::min();
    return static_cast<int>(whole);
}

qint64 clampedRoundToInt(double value)
{
    return clampWhole(std::round(value));
}

std::optional<qint64> checkedAdd(qint64 a, qint64 b)
{
    qint64 r;
    if (__builtin_add_overflow(a, b, &r))
        return std::nullopt;
    return r;
}

std::optional<qint64> checkedSubtract(qint64 a, qint64 b)
{
    qint64 r;
    if (__builtin_sub_overflow(a, b, &r))
        return std::nullopt;
    return r;
}

std::optional<qint64> checkedMultiply(qint64 a, qint64 b)
{
    qint64 r;
    if (__builtin_mul_overflow(a, b, &r))
        return std::nullopt;
    return r;
}

std::optional<int> parseWholeNumber(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        // Stopping here keeps value far from overflow however long the text is, yet admits
        // 2147483648, which is valid after a minus sign and refused below without one.
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return int(value);
}
