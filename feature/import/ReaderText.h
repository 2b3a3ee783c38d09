#pragma once

#include "core/Decimal.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// Small text helpers shared by the statement readers.

// Space separators and tab (what the readers call "spaces and tabs").
bool isReaderWhitespace(QChar c);
// Whitespace plus the newline characters U+000A-U+000D, U+0085, U+2028 and U+2029.
bool isReaderWhitespaceOrNewline(QChar c);
bool isReaderNewline(QChar c);

QString trimmedWhitespace(QStringView text);
QString trimmedWhitespaceAndNewlines(QStringView text);
// Trimmed, split at whitespace and newlines, empty pieces dropped, joined with one space.
QString normalizedWhitespace(QStringView text);

// One line of a statement file with its 1-based line number in the file.
struct NumberedLine
{
    QString text;
    qsizetype number = 0;
};

// Splits at every newline character; a CR LF pair is one line break.
QList<NumberedLine> splitNumberedLines(const QString &text);

// A whole-number text as the platform's integer initialiser reads it: an optional sign
// and ASCII digits, nothing else; none when it does not fit an int.
std::optional<int> parseWholeNumber(QStringView text);
// A plain decimal without locale: optional sign, ASCII digits with at most one "."
// (at least one digit), no exponent. None otherwise.
std::optional<Decimal> parsePlainDecimal(QStringView text);

// Midnight of the day in Europe/Brussels; none when the day does not exist.
std::optional<QDateTime> brusselsMidnight(int year, int month, int day);

// Outside text echoed in an error message is kept short.
QString elidedForMessage(QStringView text);
