/*
 * Makes text fit for drawing by sorting each UTF-16 unit into kept, dropped, turned into a space
 * or replaced. No unit yields more than one, so the cleaned text is never longer than its source.
 */
#include "core/DisplaySafeText.h"

#include "core/UnicodeText.h"

namespace {

enum class Treatment { keep, drop, space, replace };

Treatment treatmentOf(char16_t c)
{
    if (c >= 0x20 && c < 0x7f)
        return Treatment::keep;
    // Tested before the control ranges below, which also contain these characters up to 0x85.
    if (c == u'\t' || c == u'\n' || c == u'\r' || c == 0x0b || c == 0x0c || c == 0x85 || c == 0x2028 || c == 0x2029)
        return Treatment::space;
    if (c < 0x20 || (c >= 0x7f && c < 0xa0))
        return Treatment::replace;
    if ((c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069))
        return Treatment::drop;
    return Treatment::keep;
}

} // namespace

QString displaySafe(const QString &text)
{
    qsizetype first = 0;
    for (; first < text.size(); ++first) {
        if (treatmentOf(text.at(first).unicode()) != Treatment::keep)
            break;
    }
    if (first == text.size())
        return text;
    QString out;
    out.reserve(text.size());
    out.append(QStringView(text).first(first));
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        switch (treatmentOf(c)) {
        case Treatment::keep:
            out.append(QChar(c));
            break;
        case Treatment::drop:
            break;
        // The \r of a \r\n pair adds nothing and the \n adds the space: "a\r\nb" becomes "a b".
        case Treatment::space:
            // A Windows line break is one break.
            if (!(c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n'))
                out.append(u' ');
            break;
        case Treatment::replace:
            out.append(QChar(0xfffd));
            break;
        }
    }
    return out;
}

QString displayPrefix(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return displaySafe(text);
    // Cut first, then cleaned. The ellipsis comes on top, so a limit of 300 can give 301 units.
    return displaySafe(prefixAtCharacterBoundary(text, limit).toString()) + QChar(0x2026);
}
