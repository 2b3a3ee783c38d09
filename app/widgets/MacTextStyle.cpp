/*
 * Derives fonts and faded text colours from what a widget already has: a style is a factor on the
 * base font's size plus a default weight, and a tint is the widget's text colour at a fixed alpha.
 */
#include "widgets/MacTextStyle.h"

#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace MacTextStyle {

namespace {

struct Metrics
{
    double factor;
    QFont::Weight weight;
};

Metrics metrics(Style style)
{
    switch (style) {
    case Style::largeTitle: return {1.9, QFont::Normal};
    case Style::title: return {1.55, QFont::Normal};
    case Style::title2: return {1.3, QFont::Normal};
    case Style::title3: return {1.15, QFont::Normal};
    case Style::headline: return {1.0, QFont::DemiBold};
    case Style::body: return {1.0, QFont::Normal};
    case Style::callout: return {0.95, QFont::Normal};
    case Style::subheadline: return {0.9, QFont::Normal};
    case Style::footnote: return {0.85, QFont::Normal};
    case Style::caption: return {0.88, QFont::Normal};
    case Style::caption2: return {0.8, QFont::Normal};
    }
    // Reached only by a value outside the enumerators; it then acts like body.
    return {1.0, QFont::Normal};
}

QColor textAt(const QWidget *widget, double alpha)
{
    QColor colour = widget->palette().color(QPalette::WindowText);
    // Replaces the alpha instead of multiplying it, so asking for 0.6 on an already faded text
    // colour still gives 0.6.
    colour.setAlphaF(alpha);
    return colour;
}

} // namespace

QFont font(Style style, const QFont &base, std::optional<QFont::Weight> weight)
{
    const Metrics m = metrics(style);
    QFont out = base;
    // A font carries either a point or a pixel size, the other being -1. With title2, 10 pt
    // becomes 13 pt; with caption, 9 px gives 7.92, rounded to 8, which is also the floor.
    if (out.pointSizeF() > 0)
        out.setPointSizeF(out.pointSizeF() * m.factor);
    else if (out.pixelSize() > 0)
        out.setPixelSize(qMax(8, qRound(out.pixelSize() * m.factor)));
    out.setWeight(weight.value_or(m.weight));
    return out;
}

void apply(QLabel *label, Style style, std::optional<QFont::Weight> weight)
{
    // Scales the label's current font, so applying a style twice scales it twice.
    label->setFont(font(style, label->font(), weight));
}

QColor secondary(const QWidget *widget) { return textAt(widget, 0.6); }
QColor tertiary(const QWidget *widget) { return textAt(widget, 0.35); }
QColor separator(const QWidget *widget) { return textAt(widget, 0.15); }

void setColour(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

void makeCaption(QLabel *label)
{
    apply(label, Style::caption);
    setColour(label, secondary(label));
    label->setWordWrap(true);
}

} // namespace MacTextStyle
