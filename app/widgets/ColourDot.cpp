/*
 * Paints a borderless, antialiased circle that fills the widget's fixed square, in the colour
 * given at construction.
 */
#include "widgets/ColourDot.h"

#include <QPainter>

ColourDot::ColourDot(const QColor &colour, QWidget *parent)
    : QWidget(parent)
    , m_colour(colour)
{
    setFixedSize(9, 9);
}

void ColourDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_colour);
    painter.drawEllipse(QRectF(rect()));
}
