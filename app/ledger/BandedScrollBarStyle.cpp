#include "ledger/BandedScrollBarStyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

// A fresh instance of the application's style, owned by the proxy.
BandedScrollBarStyle::BandedScrollBarStyle()
    : QProxyStyle(QStyleFactory::create(QApplication::style()->name()))
{
}

int BandedScrollBarStyle::bandRows(qreal ratio)
{
    if (!(ratio > 0))
        return 0;
    for (int rows = int(deviceRowsPerBand / ratio); rows > 0; --rows) {
        const qreal device = rows * ratio;
        if (std::abs(device - std::round(device)) < 1e-9)
            return rows;
    }
    return 0;
}

void BandedScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                              QPainter *painter, const QWidget *widget) const
{
    // The pixel ratio from the painter's mapping to device pixels: the device a painter
    // reports is the widget's even when the paint is redirected to one of another ratio.
    const QTransform toDevice = painter ? painter->deviceTransform() : QTransform();
    const qreal ratio = toDevice.m22();
    const int rows = bandRows(ratio);
    // Only the plain case is banded: a painter that only scales by the pixel ratio and
    // moves by whole device pixels, opaque, source-over.
    if (control != CC_ScrollBar || !option || !painter || rows == 0 || option->rect.height() <= rows
        || toDevice.type() > QTransform::TxScale || toDevice.m11() != ratio
        || toDevice.dx() != std::round(toDevice.dx()) || toDevice.dy() != std::round(toDevice.dy())
        || painter->opacity() != 1.0 || painter->compositionMode() != QPainter::CompositionMode_SourceOver) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const QRect area = option->rect;
    const QSize deviceSize(int(std::ceil(area.width() * ratio)), int(std::round(rows * ratio)));
    if (m_band.size() != deviceSize || m_band.devicePixelRatio() != ratio) {
        m_band = QImage(deviceSize, QImage::Format_ARGB32_Premultiplied);
        m_band.setDevicePixelRatio(ratio);
    }
    for (int top = area.top(); top <= area.bottom(); top += rows) {
        m_band.fill(Qt::transparent);
        QPainter band(&m_band);
        band.setRenderHints(painter->renderHints());
        band.setFont(painter->font());
        band.setLayoutDirection(painter->layoutDirection());
        band.translate(-area.left(), -top);
        QProxyStyle::drawComplexControl(control, option, &band, widget);
        band.end();
        // Copied in device pixels: a copy through the pixel ratio's scale would resample.
        const int height = int(std::round(std::min(rows, area.bottom() + 1 - top) * ratio));
        const QImage pixels(m_band.constBits(), m_band.width(), m_band.height(), m_band.bytesPerLine(),
                            m_band.format());
        painter->save();
        painter->setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio), true);
        painter->drawImage(QPointF(std::round(area.left() * ratio), std::round(top * ratio)), pixels,
                           QRectF(0, 0, pixels.width(), height));
        painter->restore();
    }
}
