#pragma once

#include <QColor>
#include <QString>
#include <QStringView>

#include <optional>

// Colour of a stored hexadecimal text: white space and line breaks trimmed at both ends,
// one leading "#" dropped, then exactly six hexadecimal digits RRGGBB (either case).
// sRGB with opacity 1; none for any other text.
std::optional<QColor> colorFromHex(QStringView text);

// "#RRGGBB" in upper case: each of red, green and blue clamped to 0…1, times 255,
// truncated (so sRGB 0.25 gives 3F, not 40). Opacity is left out.
QString hexString(const QColor &color);

// WCAG 2 relative luminance of the colour's sRGB values (opacity ignored), 0…1.
double relativeLuminance(const QColor &color);
// WCAG 2 contrast ratio of two opaque colours, 1…21 whichever is lighter.
double contrastRatio(const QColor &a, const QColor &b);
// `over` drawn at its own opacity on the opaque `under`: the opaque colour seen.
QColor compositeOver(const QColor &over, const QColor &under);
// `color` (made opaque), moved towards black on a light background or white on a dark
// one by the least step that gives `minimum` contrast against `background`; black or
// white when even that falls short.
QColor readableOn(const QColor &color, const QColor &background, double minimum = 4.5);
