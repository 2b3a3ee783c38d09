#pragma once

#include <QString>
#include <QStringView>

// Locale-independent case mapping and white-space classes shared by the
// merchant normalisers.

// Unicode default full lower-case mapping (root locale), with the final-sigma rule.
QString lowercasedRoot(QStringView text);
// Unicode default full upper-case mapping (root locale).
QString uppercasedRoot(QStringView text);

// The platform's white-space-and-newline set: space separators (Zs), tab,
// U+000A to U+000D, U+0085, U+2028 and U+2029.
bool isWhitespaceOrNewline(char32_t c);
// Space separators (Zs) and tab: white space that is not a line break.
bool isHorizontalWhitespace(char32_t c);

// The text without white space and newlines at either end.
QString trimmedWhitespaceOrNewline(QStringView text);
