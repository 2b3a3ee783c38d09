/*
 * Does decimal arithmetic on a 128-bit whole mantissa times a power of ten, with at most 38
 * significant digits. Constructors, parsing and arithmetic form new nonzero values through
 * fromParts(), which strips trailing zeros, so a value has one representation and == and qHash()
 * can use the parts directly. Sums and products that fit 128 bits take a short path; the others,
 * and every quotient, are formed in DecimalWide and rounded once by roundWide(). Arithmetic rounds
 * half to even and saturates at the top of the range, while parsing refuses a number it cannot
 * hold exactly.
 */
#include "core/Decimal.h"

#include <QHashFunctions>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

using u128 = unsigned __int128;
using i128 = __int128;

// Exponent range. The lowest digit never sits below 10^kMinExponent and the leading
// digit never above 10^kMaxAdjusted, so canonical text stays a few kilobytes at most.
// Results beyond the top saturate to the largest magnitude; below the bottom they round.
static constexpr long long kMinExponent = -6176;
static constexpr long long kMaxAdjusted = 6144;

// Powers 10^0 to 10^38, the last still below 2^127 and so valid as an i128. The multiplication
// after the last entry wraps, which unsigned arithmetic allows.
static constexpr std::array<u128, 39> kPow10 = [] {
    std::array<u128, 39> a{};
    u128 r = 1;
    for (auto &v : a) {
        v = r;
        r *= 10;
    }
    return a;
}();

static constexpr std::array<uint64_t, 20> kPow10u64 = [] {
    std::array<uint64_t, 20> a{};
    uint64_t r = 1;
    for (auto &v : a) {
        v = r;
        r *= 10;
    }
    return a;
}();

// The largest power of ten in 64 bits, so a wide number can be scaled or cut 19 digits at a time.
static constexpr uint64_t kTen19 = 10000000000000000000ull;

static inline u128 magnitudeOf(i128 v)
{
    return v < 0 ? u128(0) - u128(v) : u128(v);
}

// Decimal digits of v (0 for 0).
static inline int digitsOf(u128 v)
{
    if (v == 0)
        return 0;
    const uint64_t hi = uint64_t(v >> 64);
    const int bits = hi ? 128 - __builtin_clzll(hi) : 64 - __builtin_clzll(uint64_t(v));
    const int t = (bits * 1233) >> 12;  // floor(bits * log10(2))
    // The estimate t may be one power too high, which the table corrects: 9 and 10 both have 4
    // bits and t = 1, but 9 < 10^1 gives 1 digit and 10 gives 2.
    return t - (v < kPow10[t] ? 1 : 0) + 1;
}

// Unsigned 384-bit scratch integer for the intermediate results of the slow paths
// (a 76-digit product, an aligned sum, a scaled dividend).
struct DecimalWide
{
    static constexpr int N = 6;
    // Limbs, least significant first. 384 bits hold any number of 115 digits, more than the 101
    // the longest sum can reach.
    uint64_t w[N] = {};

    DecimalWide() = default;
    explicit DecimalWide(u128 v)
    {
        w[0] = uint64_t(v);
        w[1] = uint64_t(v >> 64);
    }

    bool isZero() const
    {
        for (uint64_t x : w)
            if (x)
                return false;
        return true;
    }
    bool fitsU128() const
    {
        for (int i = 2; i < N; ++i)
            if (w[i])
                return false;
        return true;
    }
    u128 toU128() const { return (u128(w[1]) << 64) | w[0]; }

    // The carry out of the top limb is dropped, so callers must keep the product below 2^384.
    void mulSmall(uint64_t m)
    {
        u128 carry = 0;
        for (uint64_t &x : w) {
            const u128 t = u128(x) * m + carry;
            x = uint64_t(t);
            carry = t >> 64;
        }
    }
    void mulPow10(long long k)
    {
        for (; k >= 19; k -= 19)
            mulSmall(kTen19);
        if (k > 0)
            mulSmall(kPow10u64[k]);
    }
    // Divides in place; returns the remainder.
    uint64_t divSmall(uint64_t d)
    {
        u128 rem = 0;
        for (int i = N - 1; i >= 0; --i) {
            // rem is below d, so the quotient of these two limbs fits in one.
            const u128 cur = (rem << 64) | w[i];
            w[i] = uint64_t(cur / d);
            rem = cur % d;
        }
        return uint64_t(rem);
    }
    // Divides in place by d (0 < d < 2^127); returns the remainder.
    u128 divWide(u128 d)
    {
        if ((d >> 64) == 0)
            return divSmall(uint64_t(d));
        int top = N - 1;
        while (top > 0 && w[top] == 0)
            --top;
        DecimalWide q;
        u128 r = 0;
        // Long division one bit at a time: r takes in the next bit, and d is taken off when it
        // fits. r stays below d, and d below 2^127 leaves room for the shift.
        for (int bit = top * 64 + 63; bit >= 0; --bit) {
            r = (r << 1) | ((w[bit / 64] >> (bit % 64)) & 1u);
            if (r >= d) {
                r -= d;
                q.w[bit / 64] |= uint64_t(1) << (bit % 64);
            }
        }
        *this = q;
        return r;
    }
    void addAt(int limb, u128 v)
    {
        u128 carry = 0;
        for (int i = limb; i < N; ++i) {
            const uint64_t part = i == limb ? uint64_t(v) : (i == limb + 1 ? uint64_t(v >> 64) : 0);
            const u128 t = u128(w[i]) + part + carry;
            w[i] = uint64_t(t);
            carry = t >> 64;
            // The first limb cannot end the loop, even without a carry, since the upper half of v
            // belongs to the next one.
            if (carry == 0 && i > limb)
                break;
        }
    }
    void add(const DecimalWide &o)
    {
        u128 carry = 0;
        for (int i = 0; i < N; ++i) {
            const u128 t = u128(w[i]) + o.w[i] + carry;
            w[i] = uint64_t(t);
            carry = t >> 64;
        }
    }
    // *this -= o, with *this >= o.
    void sub(const DecimalWide &o)
    {
        uint64_t borrow = 0;
        for (int i = 0; i < N; ++i) {
            const uint64_t a = w[i], b = o.w[i];
            const uint64_t d = a - b - borrow;
            borrow = (a < b || (a == b && borrow)) ? 1 : 0;
            w[i] = d;
        }
    }
    int compare(const DecimalWide &o) const
    {
        for (int i = N - 1; i >= 0; --i)
            if (w[i] != o.w[i])
                return w[i] < o.w[i] ? -1 : 1;
        return 0;
    }
    int digits() const
    {
        if (fitsU128())
            return digitsOf(toU128());
        DecimalWide t = *this;
        int n = 0;
        while (!t.fitsU128()) {
            t.divSmall(kTen19);
            n += 19;
        }
        return n + digitsOf(t.toU128());
    }
    static DecimalWide product(u128 a, u128 b)
    {
        const uint64_t a0 = uint64_t(a), a1 = uint64_t(a >> 64);
        const uint64_t b0 = uint64_t(b), b1 = uint64_t(b >> 64);
        DecimalWide r;
        r.addAt(0, u128(a0) * b0);
        r.addAt(1, u128(a0) * b1);
        r.addAt(1, u128(a1) * b0);
        r.addAt(2, u128(a1) * b1);
        return r;
    }
};

// Drops at least `dropAtLeast` low digits of mag * 10^exp (and enough to keep 38 digits
// and the exponent in range), rounding with the mode; `sticky` says that nonzero digits
// were already lost below mag.
static void roundWide(DecimalWide mag, bool neg, long long exp, bool sticky, long long dropAtLeast,
                      RoundingMode mode, i128 &outMantissa, long long &outExponent)
{
    const int n = mag.digits();
    // k is the number of low digits to drop, the largest of the four demands. Rounding 12.345 to
    // two places comes in as 12345 with exp -3 and dropAtLeast 1: k = 1, first = 5, q = 1234, and
    // halfEven keeps the even 1234, giving 12.34; 12.355 would go from 1235 to 1236.
    const long long k = std::max({0LL, (long long)n - Decimal::maxDigits, kMinExponent - exp, dropAtLeast});
    int first = 0;  // the highest dropped digit
    bool rest = sticky;  // anything nonzero below it
    u128 q = 0;
    if (k == 0) {
        q = mag.toU128();
    } else if (k > n) {
        // The cut lies above the leading digit, so the highest dropped digit is zero and the half
        // modes give 0. Rounding up still counts what is lost: 0.004 to one place has k = 2 and n
        // = 1, and becomes 0.1.
        rest = rest || !mag.isZero();
    } else {
        // The dropped digits below the highest matter only as zero or nonzero, so they are cut in
        // blocks and remembered in rest.
        long long below = k - 1;
        for (; below >= 19; below -= 19)
            if (mag.divSmall(kTen19))
                rest = true;
        if (below > 0 && mag.divSmall(kPow10u64[below]))
            rest = true;
        first = int(mag.divSmall(10));
        q = mag.toU128();
    }
    const bool inexact = first != 0 || rest;
    bool increment = false;
    switch (mode) {
    case RoundingMode::halfEven:
        increment = first > 5 || (first == 5 && (rest || (q & 1)));
        break;
    case RoundingMode::halfUp:
        // Ties go toward plus infinity: 2.5 becomes 3 and -2.5 becomes -2.
        increment = first > 5 || (first == 5 && (rest || !neg));
        break;
    case RoundingMode::halfAwayFromZero:
        increment = first >= 5;
        break;
    case RoundingMode::down:
        break;
    case RoundingMode::up:
        increment = inexact;
        break;
    case RoundingMode::floor:
        increment = inexact && neg;
        break;
    case RoundingMode::ceiling:
        increment = inexact && !neg;
        break;
    }
    if (increment)
        ++q;  // at most 10^38, still fits
    if (q == 0) {
        outMantissa = 0;
        outExponent = 0;
        return;
    }
    outMantissa = neg ? -i128(q) : i128(q);
    outExponent = exp + k;
}

static Decimal saturated(bool neg)
{
    // 38 nines with exponent 6144 - 37 = 6107 put the leading digit exactly at the top of the
    // range.
    const i128 m = i128(kPow10[38] - 1);
    return Decimal::fromParts(neg ? -m : m, int(kMaxAdjusted - (Decimal::maxDigits - 1)));
}

static Decimal build(i128 mantissa, long long exponent)
{
    if (mantissa == 0)
        return Decimal();
    // Tested before the narrowing to int. fromParts() repeats the test with the mantissa's digits
    // counted in.
    if (exponent > kMaxAdjusted)
        return saturated(mantissa < 0);
    return Decimal::fromParts(mantissa, int(exponent));
}

Decimal::Decimal(int value)
    : Decimal(static_cast<qint64>(value))
{
}

Decimal::Decimal(qint64 value)
{
    *this = fromParts(value, 0);
}

Decimal Decimal::fromParts(__int128 mantissa, int exponent)
{
    if (mantissa == 0)
        return Decimal();
    const bool neg = mantissa < 0;
    u128 mag = magnitudeOf(mantissa);
    long long exp = exponent;
    // Strips trailing zeros: 1500 with exponent 0 becomes 15 with exponent 2. Magnitudes within 64
    // bits use the quicker 64-bit division.
    if ((mag >> 64) == 0) {
        uint64_t small = uint64_t(mag);
        while (small % 10 == 0) {
            small /= 10;
            ++exp;
        }
        mag = small;
    } else {
        while (mag % 10 == 0) {
            mag /= 10;
            ++exp;
        }
    }
    // roundWide() brings the mantissa to at most 10^38 and lifts the exponent to the minimum, so
    // when build() calls back here this branch is not taken again.
    if (mag >= kPow10[maxDigits] || exp < kMinExponent) {
        i128 m;
        long long e;
        roundWide(DecimalWide(mag), neg, exp, false, 0, RoundingMode::halfEven, m, e);
        return build(m, e);
    }
    if (exp + digitsOf(mag) - 1 > kMaxAdjusted)
        return saturated(neg);
    Decimal d;
    d.m_mantissa = neg ? -i128(mag) : i128(mag);
    d.m_exponent = int(exp);
    return d;
}

// Parses the plain number syntax into sign, digits and exponent.
template<typename Char>
static std::optional<Decimal> parseChars(const Char *p, size_t n)
{
    size_t i = 0;
    bool neg = false;
    if (i < n && (p[i] == Char('+') || p[i] == Char('-'))) {
        neg = p[i] == Char('-');
        ++i;
    }
    // For 1200.50, mant reaches 12 and two zeros wait; the 5 brings them in for 12005 with exp -1,
    // and the last zero leaves exp -2 with one pending. Adding that back gives 12005 and -1.
    u128 mant = 0;
    long long significant = 0;  // digits in mant
    long long pendingZeros = 0;  // zeros after the last nonzero digit, not yet in mant
    long long exp = 0;
    bool anyDigit = false;
    bool point = false;
    for (; i < n; ++i) {
        const auto c = p[i];
        if (c >= Char('0') && c <= Char('9')) {
            anyDigit = true;
            if (point)
                --exp;
            if (c == Char('0')) {
                if (significant > 0)
                    ++pendingZeros;
                continue;
            }
            // Waiting zeros count once a nonzero digit follows them. A longer number is refused,
            // not rounded.
            if (significant + pendingZeros + 1 > Decimal::maxDigits)
                return std::nullopt;
            for (; pendingZeros > 0; --pendingZeros)
                mant *= 10;
            mant = mant * 10 + unsigned(c - Char('0'));
            significant = digitsOf(mant);
        } else if (c == Char('.') && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    if (i < n && (p[i] == Char('e') || p[i] == Char('E'))) {
        ++i;
        bool expNeg = false;
        if (i < n && (p[i] == Char('+') || p[i] == Char('-'))) {
            expNeg = p[i] == Char('-');
            ++i;
        }
        long long e = 0;
        bool expDigit = false;
        for (; i < n && p[i] >= Char('0') && p[i] <= Char('9'); ++i) {
            expDigit = true;
            // e stops growing past 10^9 so that a long exponent cannot overflow; its remaining
            // digits are still consumed.
            if (e < 1000000000LL)
                e = e * 10 + (p[i] - Char('0'));
        }
        if (!expDigit)
            return std::nullopt;
        exp += expNeg ? -e : e;
    }
    if (i != n)
        return std::nullopt;
    if (mant == 0)
        return Decimal();
    exp += pendingZeros;
    // Both ends are refused here, where arithmetic would round or saturate; the test also makes
    // the narrowing to int below lossless.
    if (exp < kMinExponent || exp + significant - 1 > kMaxAdjusted)
        return std::nullopt;
    const i128 m = i128(mant);
    return Decimal::fromParts(neg ? -m : m, int(exp));
}

std::optional<Decimal> Decimal::parse(QStringView text)
{
    return parseChars(text.utf16(), size_t(text.size()));
}

std::optional<Decimal> Decimal::fromDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    char buf[64];
    // to_chars writes the shortest text that reads back as the same double, so 0.1 gives 1 with
    // exponent -1, not the long binary expansion.
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    if (res.ec != std::errc())
        return std::nullopt;
    return parseChars(buf, size_t(res.ptr - buf));
}

QString Decimal::toString() const
{
    if (m_mantissa == 0)
        return QStringLiteral("0");
    char digits[40];
    int nd = 0;
    u128 mag = magnitudeOf(m_mantissa);
    // Amounts fit 64 bits, where a division by ten is a multiplication; a 128-bit one is a
    // library call, and a save or an import makes this text for every row.
    for (; mag > std::numeric_limits<quint64>::max(); mag /= 10)
        digits[nd++] = char('0' + int(mag % 10));
    for (quint64 low = quint64(mag); low; low /= 10)
        digits[nd++] = char('0' + int(low % 10));
    std::reverse(digits, digits + nd);

    QString out;
    const int e = m_exponent;
    out.reserve(nd + (e > 0 ? e : -e) + 3);
    if (m_mantissa < 0)
        out += QLatin1Char('-');
    // Three layouts: 12 with e = 2 gives 1200, 12345 with e = -2 gives 123.45, and 5 with e = -3
    // gives 0.005 by way of two filler zeros. No exponent is ever written.
    if (e >= 0) {
        out += QLatin1StringView(digits, nd);
        out += QString(e, QLatin1Char('0'));
    } else if (nd > -e) {
        out += QLatin1StringView(digits, nd + e);
        out += QLatin1Char('.');
        out += QLatin1StringView(digits + nd + e, -e);
    } else {
        out += QLatin1StringView("0.");
        out += QString(-e - nd, QLatin1Char('0'));
        out += QLatin1StringView(digits, nd);
    }
    return out;
}

double Decimal::toDouble() const
{
    if (m_mantissa == 0)
        return 0.0;
    // Handing the exact decimal text to from_chars rounds once; scaling a double by a power of ten
    // could round several times.
    char buf[64];
    char *p = buf;
    u128 mag = magnitudeOf(m_mantissa);
    char digits[40];
    int nd = 0;
    for (; mag; mag /= 10)
        digits[nd++] = char('0' + int(mag % 10));
    if (m_mantissa < 0)
        *p++ = '-';
    while (nd > 0)
        *p++ = digits[--nd];
    *p++ = 'e';
    p = std::to_chars(p, buf + sizeof buf, m_exponent).ptr;
    double d = 0.0;
    const auto res = std::from_chars(buf, p, d);
    if (res.ec == std::errc::result_out_of_range) {
        // from_chars leaves d alone here, so the result is chosen by hand. A 38-digit mantissa is
        // far below the largest double, so an overflow needs a positive exponent and the other
        // cases are underflows.
        const bool big = m_exponent > 0;
        const double mag0 = big ? HUGE_VAL : 0.0;
        return m_mantissa < 0 ? -mag0 : mag0;
    }
    return d;
}

std::optional<qint64> Decimal::toInt64() const
{
    if (m_mantissa == 0)
        return qint64(0);
    i128 whole;
    if (m_exponent >= 0) {
        if (m_exponent > 18)
            return std::nullopt;
        if (__builtin_mul_overflow(m_mantissa, i128(kPow10[m_exponent]), &whole))
            return std::nullopt;
    } else {
        // The mantissa is below 10^38, so a larger divisor leaves nothing; returning here also
        // keeps the table index within 38.
        if (-m_exponent > maxDigits)
            return qint64(0);
        whole = m_mantissa / i128(kPow10[-m_exponent]);
    }
    if (whole > i128(std::numeric_limits<qint64>::max()) || whole < i128(std::numeric_limits<qint64>::min()))
        return std::nullopt;
    return qint64(whole);
}

std::optional<qint64> Decimal::toInt64(RoundingMode mode) const
{
    return rounded(0, mode).toInt64();
}

Decimal Decimal::abs() const
{
    Decimal d = *this;
    if (d.m_mantissa < 0)
        d.m_mantissa = -d.m_mantissa;
    return d;
}

int Decimal::scale() const
{
    return m_exponent < 0 ? -m_exponent : 0;
}

Decimal Decimal::rounded(int scale, RoundingMode mode) const
{
    if (m_mantissa == 0)
        return *this;
    // Digits to drop; a negative scale rounds before the point. 1250 is held as 125 with exponent
    // 1, so scale -2 gives k = 1 and halfEven yields 12 with exponent 2, or 1200.
    const long long k = -(long long)scale - m_exponent;
    if (k <= 0)
        return *this;
    i128 m;
    long long e;
    roundWide(DecimalWide(magnitudeOf(m_mantissa)), m_mantissa < 0, m_exponent, false, k, mode, m, e);
    return build(m, e);
}

Decimal Decimal::operator-() const
{
    Decimal d = *this;
    d.m_mantissa = -d.m_mantissa;
    return d;
}

Decimal Decimal::operator+(const Decimal &other) const
{
    if (other.m_mantissa == 0)
        return *this;
    if (m_mantissa == 0)
        return other;
    const Decimal *a = this;
    const Decimal *b = &other;
    // b becomes the operand with the lower exponent, whose unit the sum is counted in: 1.5 + 0.25
    // scales 15 by 10 and adds 25, for 175 with exponent -2.
    if (a->m_exponent < b->m_exponent)
        std::swap(a, b);
    const long long d = (long long)a->m_exponent - b->m_exponent;
    if (d == 0) {
        i128 sum;
        if (!__builtin_add_overflow(a->m_mantissa, b->m_mantissa, &sum))
            return fromParts(sum, b->m_exponent);
    } else if (d <= maxDigits) {
        i128 scaled, sum;
        if (!__builtin_mul_overflow(a->m_mantissa, i128(kPow10[d]), &scaled)
            && !__builtin_add_overflow(scaled, b->m_mantissa, &sum))
            return fromParts(sum, b->m_exponent);
    }
    const bool negA = a->m_mantissa < 0;
    const bool negB = b->m_mantissa < 0;
    DecimalWide wa(magnitudeOf(a->m_mantissa));
    DecimalWide wb(magnitudeOf(b->m_mantissa));
    const int da = digitsOf(magnitudeOf(a->m_mantissa));
    long long exp = b->m_exponent;
    constexpr long long span = 100;  // digits kept exactly; anything further down only breaks ties
    if (da + d <= span) {
        wa.mulPow10(d);
    } else {
        // b lies far below a's last kept digit: a tiny stand-in of the same sign rounds alike.
        wa.mulPow10(span - da);
        wb = DecimalWide(1);
        exp = a->m_exponent - (span - da);
    }
    bool neg = negA;
    if (negA == negB) {
        wa.add(wb);
    } else if (wa.compare(wb) >= 0) {
        wa.sub(wb);
    } else {
        // The smaller magnitude is taken from the larger, as DecimalWide::sub() requires, and the
        // larger gives the sign.
        wb.sub(wa);
        wa = wb;
        neg = negB;
    }
    i128 m;
    long long e;
    roundWide(wa, neg, exp, false, 0, RoundingMode::halfEven, m, e);
    return build(m, e);
}

Decimal Decimal::operator-(const Decimal &other) const
{
    return *this + (-other);
}

Decimal Decimal::operator*(const Decimal &other) const
{
    if (m_mantissa == 0 || other.m_mantissa == 0)
        return Decimal();
    const long long exp = (long long)m_exponent + other.m_exponent;
    i128 p;
    // A product that fits 128 bits may still have 39 digits; fromParts() then rounds it.
    if (!__builtin_mul_overflow(m_mantissa, other.m_mantissa, &p))
        return build(p, exp);
    const bool neg = (m_mantissa < 0) != (other.m_mantissa < 0);
    i128 m;
    long long e;
    roundWide(DecimalWide::product(magnitudeOf(m_mantissa), magnitudeOf(other.m_mantissa)), neg, exp, false, 0,
              RoundingMode::halfEven, m, e);
    return build(m, e);
}

std::optional<Decimal> Decimal::dividedBy(const Decimal &other) const
{
    if (other.m_mantissa == 0)
        return std::nullopt;
    if (m_mantissa == 0)
        return Decimal();
    const bool neg = (m_mantissa < 0) != (other.m_mantissa < 0);
    const u128 a = magnitudeOf(m_mantissa);
    const u128 b = magnitudeOf(other.m_mantissa);
    // Scale the dividend so the quotient has at least 39 digits, then round once.
    const int k = 40 + digitsOf(b) - digitsOf(a);
    // For 1 / 3, k = 40, the quotient is forty threes with remainder 1, and roundWide() drops two
    // of them to leave 38 at exponent -38.
    DecimalWide n(a);
    n.mulPow10(k);
    const u128 remainder = n.divWide(b);
    i128 m;
    long long e;
    // The remainder goes in as sticky: without it a quotient just above a tie would be taken for
    // an exact tie.
    roundWide(n, neg, (long long)m_exponent - other.m_exponent - k, remainder != 0, 0, RoundingMode::halfEven, m, e);
    return build(m, e);
}

Decimal Decimal::operator/(const Decimal &other) const
{
    // A zero divisor gives 0 here; dividedBy() reports it as none.
    return dividedBy(other).value_or(Decimal());
}

bool Decimal::operator==(const Decimal &other) const
{
    // Enough because fromParts() leaves no trailing zeros: 1.50 and 1.5 are both 15 with exponent
    // -1.
    return m_mantissa == other.m_mantissa && m_exponent == other.m_exponent;
}

std::strong_ordering Decimal::operator<=>(const Decimal &other) const
{
    const int sa = signum();
    const int sb = other.signum();
    if (sa != sb || sa == 0)
        return sa <=> sb;
    u128 a = magnitudeOf(m_mantissa);
    u128 b = magnitudeOf(other.m_mantissa);
    // This tells where the leading digit stands, so 15 (2) beats 9 (1) without scaling. 1.5 and
    // 1.25 both have 1, and are compared as 150 and 125.
    const long long adjA = (long long)m_exponent + digitsOf(a);
    const long long adjB = (long long)other.m_exponent + digitsOf(b);
    std::strong_ordering mag = adjA <=> adjB;
    if (mag == 0) {
        // Same leading position: aligning keeps both within 38 digits.
        if (m_exponent > other.m_exponent)
            a *= kPow10[m_exponent - other.m_exponent];
        else
            b *= kPow10[other.m_exponent - m_exponent];
        mag = a <=> b;
    }
    return sa > 0 ? mag : 0 <=> mag;
}

size_t qHash(const Decimal &value, size_t seed) noexcept
{
    // Built from the same two parts that == compares, so equal values hash alike.
    const u128 bits = u128(value.mantissa());
    return qHashMulti(seed, quint64(bits), quint64(bits >> 64), value.exponent());
}
