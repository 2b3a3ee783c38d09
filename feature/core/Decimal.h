#pragma once

#include <QMetaType>
#include <QString>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <optional>

// Exact decimal money value: a signed 128-bit mantissa with a base-10 exponent,
// at most 38 significant digits. Equality is by value (1.0 == 1.00). Never goes
// through floating point except in fromDouble()/toDouble().
enum class RoundingMode {
    halfEven,          // ties to the even neighbour (banker's rounding)
    halfUp,            // ties toward +infinity
    halfAwayFromZero,  // ties away from zero
    down,              // toward zero (truncate)
    up,                // away from zero
    floor,             // toward -infinity
    ceiling,           // toward +infinity
};

class Decimal
{
public:
    static constexpr int maxDigits = 38;

    constexpr Decimal() = default;
    Decimal(int value);        // NOLINT: implicit on purpose, amounts mix with literals
    Decimal(qint64 value);     // NOLINT
    Decimal(long value) : Decimal(static_cast<qint64>(value)) {}

    // Plain text: optional sign, digits, optional "." and fraction digits, optional
    // exponent ("1.5e3"). No grouping, no locale. None when the text is not a number
    // or needs more than 38 significant digits after dropping trailing zeros.
    static std::optional<Decimal> parse(QStringView text);
    // Shortest round-trip text of the double; none for NaN or infinity.
    static std::optional<Decimal> fromDouble(double value);
    // From mantissa * 10^exponent.
    static Decimal fromParts(__int128 mantissa, int exponent);

    // Canonical text: "12.5", "-0.03", "1200", "0". Never an exponent, never grouping.
    QString toString() const;
    double toDouble() const;
    // Whole part toward zero; none when it does not fit 64 bits.
    std::optional<qint64> toInt64() const;
    // Rounded to a whole number with the mode; none when it does not fit 64 bits.
    std::optional<qint64> toInt64(RoundingMode mode) const;

    bool isZero() const { return m_mantissa == 0; }
    bool isNegative() const { return m_mantissa < 0; }
    int signum() const { return m_mantissa < 0 ? -1 : (m_mantissa > 0 ? 1 : 0); }
    Decimal abs() const;
    // Number of digits after the decimal point in the canonical text.
    int scale() const;

    // Rounded to `scale` digits after the point (negative scale rounds to tens, hundreds...).
    Decimal rounded(int scale, RoundingMode mode = RoundingMode::halfEven) const;

    Decimal operator-() const;
    Decimal operator+(const Decimal &other) const;
    Decimal operator-(const Decimal &other) const;
    Decimal operator*(const Decimal &other) const;
    // Division to 38 significant digits, rounded half-even. Division by zero gives none.
    std::optional<Decimal> dividedBy(const Decimal &other) const;
    // Convenience: division where the caller has checked the divisor; x / 0 gives 0.
    Decimal operator/(const Decimal &other) const;

    Decimal &operator+=(const Decimal &other) { return *this = *this + other; }
    Decimal &operator-=(const Decimal &other) { return *this = *this - other; }
    Decimal &operator*=(const Decimal &other) { return *this = *this * other; }

    bool operator==(const Decimal &other) const;
    std::strong_ordering operator<=>(const Decimal &other) const;

    // The raw representation, normalised (no trailing zeros in the mantissa).
    __int128 mantissa() const { return m_mantissa; }
    int exponent() const { return m_exponent; }

private:
    __int128 m_mantissa = 0;
    int m_exponent = 0;
};

size_t qHash(const Decimal &value, size_t seed = 0) noexcept;

Q_DECLARE_METATYPE(Decimal)
