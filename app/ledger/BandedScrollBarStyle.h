#pragma once

#include <QImage>
#include <QProxyStyle>

// The application's style with one change: a tall scroll bar is painted as a stack of
// bands of at most `deviceRowsPerBand` device rows, each drawn by the style into a small
// picture of its own and copied into place, so the same pixels come out. Qt's raster
// engine hands a fill or line of more than about 96 rows to its global thread pool; for
// the table's scroll bar, repainted on every keystroke of a search over a long list,
// waking those threads costs more than the fill, and on a loaded machine the paint waits
// for them. (A clip per band is not enough: lines drawn by the style ignore part of it.)
// GUI thread; set on one widget, which must not outlive it.
class BandedScrollBarStyle : public QProxyStyle
{
    Q_OBJECT

public:
    static constexpr int deviceRowsPerBand = 64;

    BandedScrollBarStyle();

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;

    // The band height in logical rows for a pixel ratio: as many as fit in
    // `deviceRowsPerBand` device rows with band edges on whole device rows; 0 when none.
    static int bandRows(qreal ratio);

private:
    mutable QImage m_band;
};
