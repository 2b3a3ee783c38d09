#pragma once

#include <QColor>
#include <QStringView>

// The platform's standard gray: what a stored colour text that does not parse draws as.
inline constexpr QColor kStandardGray(142, 142, 147);

// The colour of a "#RRGGBB" text, or the standard gray when the text does not parse.
QColor colorOrStandardGray(QStringView hex);
