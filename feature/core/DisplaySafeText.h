#pragma once

#include <QString>

// Text from outside (a statement's descriptions, counterparties, notes, a file's name or
// cells) as the window draws it: the bidirectional embeddings, overrides and isolates
// (U+202A–202E, U+2066–2069) are left out, so that no row can make itself read as
// something else; line and paragraph breaks and tabs become a space; any other control
// character becomes U+FFFD, visible rather than dropped or drawn as a box. Plain text
// otherwise unchanged (the text itself is shared when nothing needs to change). The
// stored text stays as read; use this only where it is drawn. Any thread.
QString displaySafe(const QString &text);

// What the window draws of an outside text at most, in UTF-16 units: a table cell or a
// list line (one elided line), a tooltip, a paragraph of the inspector. A stored text of
// any length is then laid out in a bounded time.
constexpr qsizetype cellCharacters = 300;
constexpr qsizetype tooltipCharacters = 1000;
constexpr qsizetype paragraphCharacters = 600;

// displaySafe() of the start of `text` of at most `limit` units, cut at a character
// boundary and closed with "…" when cut; only that start is read.
QString displayPrefix(const QString &text, qsizetype limit);
