/*
 * Splits text into the characters a reader sees, with a shortcut for plain ASCII and Qt's grapheme
 * boundaries for the rest, so that "e" plus a combining accent counts once.
 */
#include "model/UserCharacters.h"

#include <QTextBoundaryFinder>

static bool isPlainAscii(QStringView text)
{
    for (QChar c : text) {
        // CR LF is one cluster; everything else below 0x80 stands alone.
        if (c.unicode() >= 0x80 || c == u'\r')
            return false;
    }
    return true;
}

// The views point into `text`, whose characters must outlive the result.
QList<QStringView> userCharacters(QStringView text)
{
    QList<QStringView> result;
    if (isPlainAscii(text)) {
        result.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i)
            result.append(text.sliced(i, 1));
        return result;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype start = 0;
    // Each boundary closes the cluster begun at `start`; -1 means no boundary is left.
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        if (end > start)
            result.append(text.sliced(start, end - start));
        start = end;
    }
    return result;
}

qsizetype userCharacterCount(QStringView text)
{
    if (isPlainAscii(text))
        return text.size();
    return userCharacters(text).size();
}
