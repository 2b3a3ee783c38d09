#pragma once

#include <QColor>
#include <QStringView>

#include <optional>

// Colour of a stored hexadecimal text: white space and line breaks trimmed at both ends,
// one leading "#" dropped, then exactly six hexadecimal digits RRGGBB (either case).
// sRGB with opacity 1; none for any other text.
std::optional<QColor> colorFromHex(QStringView text);
