/*
 * Paints a rounded track and, over it, a tinted fill whose width follows the stored fraction; the
 * setters only store and schedule a repaint.
 */
#include "widgets/MacProgressBar.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

MacProgressBar::MacProgressBar(QWidget *parent, int height) : QWidget(parent), m_tint(withinLimit()), m_height(height)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MacProgressBar::setValue(double fraction)
{
    // NaN would pass through std::clamp and never equal the stored value, so anything not finite,
    // infinity included, becomes 0.
    const double clamped = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    if (clamped == m_value)
        return;
    m_value = clamped;
    update();
}

void MacProgressBar::setTint(const QColor &tint)
{
    m_tint = tint;
    update();
}

QSize MacProgressBar::sizeHint() const
{
    return {120, m_height};
}

void MacProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track(rect());
    const double radius = track.height() / 2;
    QColor faint = palette().color(QPalette::WindowText);
    faint.setAlphaF(0.1f);
    painter.setBrush(faint);
    painter.drawRoundedRect(track, radius, radius);
    if (m_value <= 0)
        return;
    QRectF filled = track;
    // The fill is never narrower than it is high, so a tiny value shows as a full dot: 1 % of 120
    // by 6 gives 6, not 1.2.
    filled.setWidth(std::max(track.height(), track.width() * m_value));
    painter.setBrush(m_tint);
    painter.drawRoundedRect(filled, radius, radius);
}
