#pragma once

#include "core/Decimal.h"
#include "core/Trim.h"
#include "core/UnicodeText.h"
#include "model/Transaction.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// Small text helpers shared by the statement readers.

// Space separators and tab (what the readers call "spaces and tabs").
inline bool isReaderWhitespace(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)  // the only ASCII space separator is the space itself
        return u == u' ' || u == u'\t';
    return c.category() == QChar::Separator_Space;
}
// Whitespace plus the newline characters U+000A-U+000D, U+0085, U+2028 and U+2029.
inline bool isReaderWhitespaceOrNewline(QChar c)
{
    return isPlatformWhitespace(c.unicode());
}
inline bool isReaderNewline(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}
// The text without the spaces and tabs at its ends; newlines are kept.
inline QStringView trimmedViewWhitespace(QStringView text)
{
    while (!text.isEmpty() && isReaderWhitespace(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isReaderWhitespace(text.back()))
        text.chop(1);
    return text;
}
// Whether a decoded file reads as text: it holds no control character (C0, DEL, C1)
// but tab and the newline characters. Binary bytes decode in ISO Latin 1 too, and then
// hold them; no statement does.
bool readsAsText(QStringView text);

QString trimmedWhitespace(QStringView text);
// The same, giving back the text itself when there is nothing to trim.
QString trimmedWhitespace(QString &&text);
QString trimmedWhitespaceAndNewlines(QStringView text);
QStringView trimmedViewWhitespaceAndNewlines(QStringView text);
// Trimmed, split at whitespace and newlines, empty pieces dropped, joined with one space.
QString normalizedWhitespace(QStringView text);

// Walks the lines of a text without copying them: every newline character ends a
// line, a CR LF pair counts as one break, and the text after the last break is the
// last line (empty when the text ends with a break).
class LineCursor
{
public:
    explicit LineCursor(QStringView text) : m_text(text) {}

    // The next line and its 1-based number; false when every line was given.
    bool next(QStringView &line);
    qsizetype lineNumber() const { return m_number; }

private:
    QStringView m_text;
    qsizetype m_position = 0;
    qsizetype m_number = 0;
    bool m_done = false;
};

// A plain decimal without locale: optional sign, ASCII digits with at most one "."
// (at least one digit), no exponent. None otherwise.
std::optional<Decimal> parsePlainDecimal(QStringView text);

// The start of the calendar day in the process's zone (the zone the window shows days
// in), as a UTC value: a statement's day stays that day wherever the machine is. None
// when the day does not exist.
std::optional<QDateTime> localMidnight(int year, int month, int day);

// Newest first; transactions of one moment keep their order. Sorted in place, no second
// copy of a large list made: a list already in order (either way) needs no room beside
// it, one of few moments 4 bytes a row, any other 16.
QList<Transaction> sortedNewestFirst(QList<Transaction> &&transactions);

// withoutControlCharacters, then normalizedWhitespace: the form of stored names and
// descriptions. A text already in that form is given back as it is: the QString
// overloads share it instead of copying.
QString storableText(QStringView text);
QString storableText(const QString &text);
QString normalizedWhitespace(const QString &text);

// Outside text echoed in an error message is kept short.
QString elidedForMessage(QStringView text);
