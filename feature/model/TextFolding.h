#pragma once

#include <QString>
#include <QStringView>

// Case- and diacritic-insensitive text comparison without a locale: a text is
// folded by decomposing it (NFD), case folding it and dropping the nonspacing
// marks, so 'CAFÉ' and 'cafe' fold alike. Thread-safe; the per-character table
// is filled lazily, one block at a time.
class TextFolding
{
public:
    static QString fold(QStringView text);
    // Whether the folded form of `text` contains `foldedNeedle` (itself the
    // result of fold()). An empty needle is contained in every text.
    static bool foldedContains(QStringView text, QStringView foldedNeedle);
};
