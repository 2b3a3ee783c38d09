#pragma once

#include <QColor>
#include <QLinearGradient>

class QWidget;

// The window's palette: accent, income and expense colours, the two backgrounds, the
// gradients, the card shadow and corner radii. Colours are sRGB, opaque. GUI thread for
// the backgrounds (they follow the application palette); the rest any thread.
class AppTheme
{
public:
    static QColor gradientStart(); // the accent colour, sRGB (0.25, 0.47, 0.85)
    static QColor gradientEnd();   // sRGB (0.40, 0.65, 0.95)
    static QColor income();        // sRGB (0.20, 0.70, 0.45); zero amounts too
    static QColor expense();       // sRGB (0.95, 0.55, 0.25)
    static QColor cardBackground();      // the palette's base (control background)
    static QColor secondaryBackground(); // the palette's window background

    // Top-left to bottom-right over a rectangle of `size` (objectBoundingMode: 0…1).
    static QLinearGradient headerGradient();
    static QLinearGradient incomeGradient();
    static QLinearGradient expenseGradient();
    // Black at 0.3 in a dark appearance, 0.08 otherwise.
    static QColor cardShadow(bool dark);
    // The palette's window colour is darker than mid-grey.
    static bool isDark();

    static constexpr int cardRadius = 16;
    static constexpr int buttonRadius = 12;
    static constexpr int iconRadius = 8;

    enum class Card { card, section };
    // Card background, rounded corners and the card's shadow (radius 8, 4 down; a section
    // card: shadow 0.2/0.05, radius 4, 2 down).
    static void applyCardStyle(QWidget *widget, Card kind = Card::card);

    AppTheme() = delete;
};
