#pragma once

#include <QStringView>
#include <QtGlobal>

#include <optional>

// Conversions of a double to an integer that never invoke undefined behaviour: NaN,
// infinity and values outside the target range give none (checked) or the nearest
// bound, NaN giving 0 (clamped).

// Truncated toward zero.
std::optional<qint64> checkedToInt64(double value);
std::optional<int> checkedToInt(double value);
// Rounded to the nearest integer, halves away from zero.
std::optional<qint64> checkedRoundToInt(double value);
// Rounded toward minus and plus infinity.
std::optional<qint64> checkedFloorToInt(double value);
std::optional<qint64> checkedCeilToInt(double value);

qint64 clampedToInt64(double value);
int clampedToInt(double value);
qint64 clampedRoundToInt(double value);

// Integer arithmetic that gives none instead of overflowing.
std::optional<qint64> checkedAdd(qint64 a, qint64 b);
std::optional<qint64> checkedSubtract(qint64 a, qint64 b);
std::optional<qint64> checkedMultiply(qint64 a, qint64 b);

// A whole-number text as the platform's integer initialiser reads it: an optional sign
// and ASCII digits, nothing else (no spaces, no grouping); none when it does not fit an
// int. For a reader's fields and the launch arguments alike.
std::optional<int> parseWholeNumber(QStringView text);
