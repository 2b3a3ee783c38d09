/*
 * Converts colours to and from hexadecimal text and measures how readable one is on another.
 * Contrast rests on relativeLuminance(), which undoes the sRGB curve channel by channel, and
 * readableOn() searches the blends made by mixed() for a small change with enough contrast.
 */
#include "core/Color.h"

#include "core/Trim.h"

#include <algorithm>
#include <cmath>

std::optional<QColor> colorFromHex(QStringView text)
{
    const QString trimmed = trimmedPlatform(text);
    QStringView digits = trimmed;
    if (digits.startsWith(u'#'))
        digits = digits.mid(1);
    if (digits.size() != 6)
        return std::nullopt;
    unsigned value = 0;
    for (QChar ch : digits) {
        const char16_t c = ch.unicode();
        unsigned nibble;
        if (c >= u'0' && c <= u'9')
            nibble = c - u'0';
        else if (c >= u'a' && c <= u'f')
            nibble = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            nibble = c - u'A' + 10;
        else
            return std::nullopt;
        // Each digit pushes the earlier ones up four bits, so red ends in bits 16 to 23, green in
        // 8 to 15 and blue in 0 to 7.
        value = value << 4 | nibble;
    }
    return QColor::fromRgb(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}

QString hexString(const QColor &color)
{
    // Extended RGB stays unconverted, leaving components outside 0…1 for byte() to clamp.
    const QColor rgb = color.spec() == QColor::Rgb || color.spec() == QColor::ExtendedRgb ? color : color.toRgb();
    const auto byte = [](float component) {
        const double clamped = component < 0 ? 0.0 : (component > 1 ? 1.0 : double(component));
        return int(clamped * 255.0);
    };
    return QStringLiteral("#%1%2%3")
        .arg(byte(rgb.redF()), 2, 16, QLatin1Char('0'))
        .arg(byte(rgb.greenF()), 2, 16, QLatin1Char('0'))
        .arg(byte(rgb.blueF()), 2, 16, QLatin1Char('0'))
        .toUpper();
}

namespace {

double linear(float component)
{
    const double c = component < 0 ? 0.0 : (component > 1 ? 1.0 : double(component));
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

QColor mixed(const QColor &from, const QColor &to, double amount)
{
    const auto channel = [amount](float a, float b) { return float(a + (b - a) * amount); };
    return QColor::fromRgbF(channel(from.redF(), to.redF()), channel(from.greenF(), to.greenF()),
                            channel(from.blueF(), to.blueF()));
}

} // namespace

double relativeLuminance(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double first = relativeLuminance(a);
    const double second = relativeLuminance(b);
    // The added 0.05 keeps the divisor above zero: white on black gives 1.05 / 0.05 = 21.
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor compositeOver(const QColor &over, const QColor &under)
{
    const QColor top = over.toRgb();
    QColor opaque = top;
    opaque.setAlphaF(1);
    // Opacity is the share of the way from under to over: black at 0.25 on white gives 0.75 in
    // each channel.
    return mixed(under.toRgb(), opaque, top.alphaF());
}

QColor readableOn(const QColor &color, const QColor &background, double minimum)
{
    QColor start = color.toRgb();
    start.setAlphaF(1);
    if (contrastRatio(start, background) >= minimum)
        return start;
    // Black gives the most contrast on a background lighter than this, white on a darker one.
    const bool light = relativeLuminance(background) > 0.179;
    // At luminance 0.179 both ends give about 4.58 (0.229 / 0.05 and 1.05 / 0.229), so the default
    // minimum of 4.5 is within reach on any background.
    const QColor end = light ? QColor(Qt::black) : QColor(Qt::white);
    // The ratio grows steadily along the way: halve the step until it is found to 1/256.
    double low = 0, high = 1;
    for (int i = 0; i < 8; ++i) {
        const double middle = (low + high) / 2;
        if (contrastRatio(mixed(start, end, middle), background) >= minimum)
            high = middle;
        else
            low = middle;
    }
    // high has passed the test or is still 1, so a minimum beyond reach gives pure black or white;
    // low may fall short.
    return mixed(start, end, high);
}
