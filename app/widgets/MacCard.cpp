/*
 * Paints the card by hand: the constructor turns the frame's own shape off, and paintEvent() fills
 * and strokes one rounded path behind the widgets laid out in the body.
 */
#include "widgets/MacCard.h"

#include "widgets/AppTheme.h"
#include "widgets/MacTextStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

MacCard::MacCard(QWidget *parent, int cornerRadius)
    : QFrame(parent), m_body(new QVBoxLayout(this)), m_radius(cornerRadius)
{
    setObjectName(QStringLiteral("macCard"));
    setFrameShape(QFrame::NoFrame);
    m_body->setContentsMargins(padding, padding, padding, padding);
    m_body->setSpacing(8);
}

QColor MacCard::borderColour(const QWidget *widget)
{
    QColor colour = MacTextStyle::separator(widget);
    // Scales the separator's own alpha instead of replacing it: a separator at 0.5 gives a border
    // at 0.3, an opaque one 0.6.
    colour.setAlphaF(colour.alphaF() * 0.6);
    return colour;
}

void MacCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 1-pixel line lies inside the edge: the path runs half a pixel in.
    const QRectF edge = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(edge, m_radius, m_radius);
    painter.fillPath(path, AppTheme::cardBackground());
    painter.setPen(QPen(borderColour(this), 1.0));
    painter.drawPath(path);
}
