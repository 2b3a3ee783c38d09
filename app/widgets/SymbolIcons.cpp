/*
 * Turns a symbol name into something drawable. A lookup in the table picks a resource icon, a
 * theme icon or the fallback, and the tinted() pair paints a colour over what icon() returns. The
 * table, the theme setup, the fallback icon and the pixmap cache are function statics: built on
 * first use, then kept while the program runs.
 */
#include "widgets/SymbolIcons.h"

#include <QPainter>

#include <QFile>
#include <QStandardPaths>
#include <QTextStream>

const QHash<QString, QString> &SymbolIcons::table()
{
    // If the resource does not open, the empty table is kept as well, and each symbol then draws
    // as the fallback icon.
    static const QHash<QString, QString> rows = [] {
        // The table is compiled into this static library; register it before reading.
        Q_INIT_RESOURCE(widgets);
        QHash<QString, QString> out;
        QFile file(QStringLiteral(":/app/symbol-icons.tsv"));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return out;
        QTextStream in(&file);
        while (!in.atEnd()) {
            const QString line = in.readLine();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            const QStringList fields = line.split(QLatin1Char('\t'));
            // Only a line with exactly one tab is a row. When a symbol appears twice, the later
            // row replaces the earlier.
            if (fields.size() == 2)
                out.insert(fields.at(0), fields.at(1));
        }
        return out;
    }();
    return rows;
}

QString SymbolIcons::themeName(QStringView symbol)
{
    return table().value(symbol.toString());
}

QIcon SymbolIcons::icon(QStringView symbol)
{
    // Desktops without a theme of their own (and the offscreen platform) name none.
    static const bool themed = [] {
        // This must run before the first fromTheme() below, which searches these paths. Folders
        // are appended, so those already listed keep precedence.
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString &folder :
             QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory))
            if (!paths.contains(folder))
                paths.append(folder);
        QIcon::setThemeSearchPaths(paths);
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
            QIcon::setThemeName(QStringLiteral("breeze"));
        return true;
    }();
    Q_UNUSED(themed);
    static const QIcon fallback = QIcon::fromTheme(QStringLiteral("unknown"));
    const QString name = themeName(symbol);
    if (name.isEmpty())
        return fallback;
    if (name.startsWith(QLatin1Char(':')))
        return QIcon(name);
    return QIcon::fromTheme(name, fallback);
}

QPixmap SymbolIcons::tinted(QStringView symbol, int size, const QColor &colour)
{
    QPixmap pixmap = icon(symbol).pixmap(size, size);
    if (!pixmap.isNull() && colour.isValid()) {
        QPainter painter(&pixmap);
        // SourceIn keeps the alpha already drawn and replaces the colour, so the icon's shape
        // survives the fill.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), colour);
    }
    return pixmap;
}

QPixmap SymbolIcons::tinted(const QString &symbol, int size, const QColor &colour, qreal devicePixelRatio)
{
    static QHash<QString, QPixmap> cache;
    // The key holds all that the drawing depends on, alpha included: symbol "x" in opaque blue,
    // size 16, ratio 2 gives "x|#ff0000ff|16|2".
    const QString key = symbol + QLatin1Char('|') + colour.name(QColor::HexArgb) + QLatin1Char('|')
                        + QString::number(size) + QLatin1Char('|') + QString::number(devicePixelRatio);
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return *found;
    const int pixels = qRound(size * devicePixelRatio);
    QPixmap source = icon(symbol).pixmap(pixels, pixels);
    QPixmap drawn(pixels, pixels);
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        // The icon may come in another size than asked for; drawing it into the full square scales
        // it to fit.
        painter.drawPixmap(QRect(0, 0, pixels, pixels), source);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(drawn.rect(), colour);
    }
    // Set after painting, so that the painter above counts physical pixels: size 16 at ratio 1.5
    // is drawn as 24 pixels and shown as 16.
    drawn.setDevicePixelRatio(devicePixelRatio);
    cache.insert(key, drawn);
    return drawn;
}
