#pragma once

#include <QList>
#include <QStringView>

// User-perceived characters (extended grapheme clusters) of a text, in order.
// Account numbers and IBANs count and group these, not UTF-16 units.
QList<QStringView> userCharacters(QStringView text);

// Number of user-perceived characters.
qsizetype userCharacterCount(QStringView text);
