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
