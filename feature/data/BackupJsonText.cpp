/*
 * Two scans that keep no state: one rebuilds a camel-case name from a snake-case key, the other
 * checks a number's shape before Decimal parses it.
 */
#include "data/BackupCoding.h"

// The readings of the backup's texts that BackupCoding offers its callers: a key's field
// name and a decimal in plain notation.

QString BackupCoding::fieldName(QStringView key)
{
    qsizetype first = 0;
    while (first < key.size() && key[first] == u'_')
        ++first;
    // With nothing but underscores there is no word to convert; this also guarantees that the
    // backward loop below stops.
    if (first == key.size())
        return key.toString();
    qsizetype last = key.size() - 1;
    while (key[last] == u'_')
        --last;
    const QStringView middle = key.mid(first, last - first + 1);
    // A single word keeps its capitals: "userID" stays, while "user_ID" gives "userId".
    if (!middle.contains(u'_'))
        return key.toString();
    QString name = key.left(first).toString();
    bool firstWord = true;
    for (const QStringView word : middle.split(u'_')) {
        if (firstWord) {
            name += word.toString().toLower();
            firstWord = false;
        } else if (!word.isEmpty()) {
            // Doubled underscores give an empty word, passed over: "a__b" becomes "aB".
            name += word.left(1).toString().toUpper() + word.mid(1).toString().toLower();
        }
    }
    name += key.mid(last + 1);
    return name;
}

std::optional<Decimal> BackupCoding::parseDecimal(QStringView text)
{
    qsizetype i = 0;
    if (i < text.size() && text[i] == u'-')
        ++i;
    const qsizetype wholeStart = i;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
        ++i;
    if (i == wholeStart)
        return std::nullopt;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        const qsizetype fractionStart = i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        if (i == fractionStart)
            return std::nullopt;
    }
    // Anything left over refuses the text, such as the exponent of "1e3".
    if (i != text.size())
        return std::nullopt;
    return Decimal::parse(text);
}
