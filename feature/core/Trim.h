#pragma once

#include <QString>
#include <QStringView>

// The platform's white-space-and-newline set: Unicode space separators (Zs), line and
// paragraph separators, tab, U+000A to U+000D and U+0085.
bool isPlatformWhitespaceBeyondAscii(char32_t c);
inline bool isPlatformWhitespace(char32_t c)
{
    if (c < 0x80)  // most text is ASCII: no category lookup
        return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    return isPlatformWhitespaceBeyondAscii(c);
}

// The text without platform white space and newlines at either end.
QString trimmedPlatform(QStringView text);
// The same as a view into `text`, without a copy.
QStringView trimmedPlatformView(QStringView text);
// The same; a text with nothing to trim is given back shared, without a copy.
QString trimmedPlatform(const QString &text);
