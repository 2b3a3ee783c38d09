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
