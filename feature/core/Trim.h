#pragma once

#include <QString>
#include <QStringView>

// The platform's white-space-and-newline set: Unicode space separators (Zs), line and
// paragraph separators, tab, U+000A to U+000D and U+0085.
bool isPlatformWhitespace(char32_t c);

// The text without platform white space and newlines at either end.
QString trimmedPlatform(QStringView text);
