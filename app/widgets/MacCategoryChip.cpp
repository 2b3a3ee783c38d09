/*
 * Measures, colours and draws a category capsule. The drawing is one static function that takes
 * all it needs as arguments, so a cell without a widget gets the same chip; the widget only stores
 * a name and a colour and passes them on with its own palette and font. Measuring and drawing both
 * go through chipFont(), which keeps the size hint in step with the text.
 */
#include "widgets/MacCategoryChip.h"

#include "core/Color.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int horizontalPadding = 8;
constexpr int verticalPadding = 3;

} // namespace

MacCategoryChip::MacCategoryChip(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("categoryChip"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void MacCategoryChip::setCategory(const QString &name, const QColor &color)
{
    m_name = name;
    m_color = color;
    setAccessibleName(name);
    // The size policy is Fixed and the hint depends on the name, so the layout has to ask for it
    // again; update() alone would leave the old width.
    updateGeometry();
    update();
}

QSize MacCategoryChip::sizeHint() const
{
    return chipSize(m_name, font());
}

QFont MacCategoryChip::chipFont(const QFont &base)
{
    QFont font = base;
    // A font set in pixels reports a point size of -1; it keeps its size and only the weight
    // changes.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 0.85);
    font.setWeight(QFont::Medium);
    return font;
}

QSize MacCategoryChip::chipSize(const QString &name, const QFont &base)
{
    const QFontMetrics metrics(chipFont(base));
    return {metrics.horizontalAdvance(name) + 2 * horizontalPadding, metrics.height() + 2 * verticalPadding};
}

MacCategoryChip::Colors MacCategoryChip::colors(const QColor &color, const QPalette &palette, bool selected)
{
    QColor tint = color.toRgb();
    tint.setAlphaF(0.16f);
    const QColor base = palette.color(QPalette::Base);
    if (selected) {
        // Translucent, the capsule would take the selection's colour, and the name with it.
        const QColor fill = compositeOver(tint, base);
        return {fill, readableOn(color, fill)};
    }
    // Rows alternate between the two base colours: readable on both.
    const QColor text = readableOn(readableOn(color, compositeOver(tint, base)),
                                   compositeOver(tint, palette.color(QPalette::AlternateBase)));
    return {tint, text};
}

void MacCategoryChip::paint(QPainter *painter, const QRect &rect, const QString &name, const QColor &color,
                            const QPalette &palette, const QFont &base, bool selected)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setFont(chipFont(base));
    // Measured on the painter's own device, so the text fits the capsule drawn for it.
    const QFontMetrics metrics = painter->fontMetrics();
    // One pixel wider than chipSize(): a name 40 wide gives 57 here and 56 there. In a widget at
    // its hint the min() below returns to 56, which leaves exactly 40 for the text. In a narrower
    // rectangle the name is elided.
    const QSize size(metrics.horizontalAdvance(name) + 2 * horizontalPadding + 1, metrics.height() + 2 * verticalPadding);
    const QRect chip(rect.left(), rect.top() + (rect.height() - size.height()) / 2,
                     std::min(size.width(), rect.width()), size.height());
    if (color.isValid()) {
        const Colors drawn = colors(color, palette, selected);
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(chip), chip.height() / 2.0, chip.height() / 2.0);
        painter->fillPath(capsule, drawn.fill);
        painter->setPen(drawn.text);
        const QRect text = chip.adjusted(horizontalPadding, 0, -horizontalPadding, 0);
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                          metrics.elidedText(name, Qt::ElideRight, text.width()));
    } else {
        // No category: the dash alone, no capsule.
        painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
        painter->drawText(rect, Qt::AlignVCenter | Qt::AlignLeft, name);
    }
    painter->restore();
}

void MacCategoryChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(&painter, rect(), m_name, m_color, palette(), font());
}
