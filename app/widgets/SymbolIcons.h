#pragma once

#include <QHash>
#include <QIcon>
#include <QString>
#include <QStringView>

// Draws symbol names (stored with records, or the window's own) with icons of the Breeze
// theme, through the table in symbol-icons.tsv. GUI thread.
class SymbolIcons
{
public:
    // The table: symbol name → Breeze icon name, or the resource path (":/app/symbols/…")
    // of one of our own icons.
    static const QHash<QString, QString> &table();
    // The Breeze name, or none for a symbol without a row.
    static QString themeName(QStringView symbol);
    // The themed icon; a generic icon for a symbol without a row or a missing icon.
    static QIcon icon(QStringView symbol);
    // icon() at `size` pixels, every drawn pixel in `colour` (an invalid colour leaves it
    // as drawn).
    static QPixmap tinted(QStringView symbol, int size, const QColor &colour);
    // The same, `size` device-independent pixels square drawn sharp at the screen's pixel
    // ratio; cached.
    static QPixmap tinted(const QString &symbol, int size, const QColor &colour, qreal devicePixelRatio);

    SymbolIcons() = delete;
};
