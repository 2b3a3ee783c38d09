#include "core/Trim.h"

#include <QChar>

bool isPlatformWhitespaceBeyondAscii(char32_t c)
{
    if (c == 0x85)
        return true;
    const QChar::Category category = QChar::category(c);
    return category == QChar::Separator_Space || category == QChar::Separator_Line
        || category == QChar::Separator_Paragraph;
}

QString trimmedPlatform(const QString &text)
{
    if (!text.isEmpty() && !isPlatformWhitespace(text.front().unicode())
        && !isPlatformWhitespace(text.back().unicode()))
        return text;
    return trimmedPlatform(QStringView(text));
}

QStringView trimmedPlatformView(QStringView text)
{
    // Every character of the set lies in the Basic Multilingual Plane, so a surrogate
    // never needs to be looked at as a pair.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isPlatformWhitespace(text[begin].unicode()))
        ++begin;
    while (end > begin && isPlatformWhitespace(text[end - 1].unicode()))
        --end;
    return text.mid(begin, end - begin);
}

QString trimmedPlatform(QStringView text)
{
    return trimmedPlatformView(text).toString();
}
