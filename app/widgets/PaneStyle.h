#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

class QLabel;
class QStackedWidget;
class QWidget;

// The type sizes and tints the rules section and the inspector's sections share, in
// the proportions of the window's text styles. GUI thread.
class PaneStyle
{
public:
    // Title 3, bold.
    static QFont titleFont(const QFont &base);
    // Caption and caption 2.
    static QFont captionFont(const QFont &base);
    static QFont caption2Font(const QFont &base);
    static QFont calloutFont(const QFont &base);
    // The secondary text colour.
    static QColor secondary(const QWidget *widget);
    // Caption size in the secondary colour, wrapping.
    static void makeCaption(QLabel *label);
    // The symbol drawn in one colour, `size` pixels square; cached.
    static QPixmap tintedSymbol(const QString &symbol, const QColor &tint, int size, qreal devicePixelRatio = 1.0);

    // The stack takes the height of the page it shows, not of its tallest page.
    static void fitToCurrentPage(QStackedWidget *stack);

    PaneStyle() = delete;
};
