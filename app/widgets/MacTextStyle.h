#pragma once

#include <QColor>
#include <QFont>

#include <optional>

class QLabel;
class QWidget;

// The window's text styles (sizes in proportion to the body font) and the three text
// tints, so that every section sets type the same way. GUI thread.
namespace MacTextStyle {

enum class Style { largeTitle, title, title2, title3, headline, body, callout, subheadline, footnote, caption, caption2 };

// `base` in the style's size and weight (headline: semibold; `weight` overrides).
QFont font(Style style, const QFont &base, std::optional<QFont::Weight> weight = std::nullopt);
// Sets the label's font to the style, from the label's own font.
void apply(QLabel *label, Style style, std::optional<QFont::Weight> weight = std::nullopt);

// The widget's text colour at 60 % (secondary) and 35 % (tertiary); the separator line
// colour (text at 15 %).
QColor secondary(const QWidget *widget);
QColor tertiary(const QWidget *widget);
QColor separator(const QWidget *widget);
// Sets the label's text colour.
void setColour(QLabel *label, const QColor &colour);
// Caption size in the secondary colour, wrapping.
void makeCaption(QLabel *label);

} // namespace MacTextStyle
