#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Locale-independent case mapping and white-space classes shared by the
// merchant normalisers.

// Unicode default full lower-case mapping (root locale), with the final-sigma rule.
QString lowercasedRoot(QStringView text);
// Unicode default full upper-case mapping (root locale).
QString uppercasedRoot(QStringView text);

// Space separators (Zs) and tab: white space that is not a line break.
bool isHorizontalWhitespace(char32_t c);


// The runs of letters and digits of a text, in order ("mois-ci": "mois", "ci").
QStringList letterAndDigitRuns(QStringView text);

// User-perceived characters (grapheme clusters); one per code unit for ASCII text.
qsizetype characterCount(QStringView text);

// The longest start of `text` of at most `limit` UTF-16 units that ends at a character
// (grapheme cluster) boundary, looking at no more of the text than a few characters past
// the limit; a single cluster longer than the limit is cut between code points.
QStringView prefixAtCharacterBoundary(QStringView text, qsizetype limit);

// The text without control characters (C0 but tab, DEL, C1, and the bidi embedding,
// override and isolate marks U+202A–U+202E, U+2066–U+2069): line breaks among them
// (LF, VT, FF, CR, NEL) become spaces, NUL and the others are dropped. None of them
// reaches a stored field.
QString withoutControlCharacters(QString text);
// The same rule, appending the cleaned text to `out`.
void appendWithoutControlCharacters(QString &out, QStringView text);
// Whether the text holds one of those control characters.
bool hasControlCharacter(QStringView text);
