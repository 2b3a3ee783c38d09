/*
 * Draws sectors as a ring with two lines of text in its hole, and lets the pointer highlight one
 * sector. Sectors and pie slices share their index, and setSectors() replaces both together.
 * Hovering goes through setHighlighted(), which repaints by applyLooks() and then emits
 * highlightChanged; a click counts only on the highlighted sector. The text is placed by
 * placeCentre() after a resize or a new text.
 */
#include "widgets/DonutChart.h"

#include <QChart>
#include <QFontMetrics>
#include <QEvent>
#include <QGraphicsLayout>
#include <QLabel>
#include <QLegend>
#include <QPieSeries>
#include <QPieSlice>
#include <QVBoxLayout>

#include <algorithm>

DonutChart::DonutChart(QWidget *parent)
    : QChartView(new QChart, parent)
    , m_series(new QPieSeries(this))
    , m_centre(new QWidget(this))
    , m_caption(new QLabel(m_centre))
    , m_figure(new QLabel(m_centre))
{
    setObjectName(QStringLiteral("donutChart"));
    // A picture the mouse reads: no Tab stop that shows nothing and takes no key.
    setFocusPolicy(Qt::NoFocus);
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    QChart *c = chart();
    c->legend()->hide();
    c->setAnimationOptions(QChart::NoAnimation);
    c->setBackgroundRoundness(0);
    c->setMargins(QMargins(0, 0, 0, 0));
    c->layout()->setContentsMargins(0, 0, 0, 0);
    m_series->setHoleSize(holeRatio);
    // The pie takes the whole plot area; together with the zero margins this lets the ring reach
    // the view's edge.
    m_series->setPieSize(1.0);
    c->addSeries(m_series);
    // Leaving a slice clears the highlight only if that slice still has it. Should the pointer
    // enter slice 2 before slice 1 reports its leaving, the highlight on 2 survives.
    connect(m_series, &QPieSeries::hovered, this, [this](QPieSlice *slice, bool state) {
        const qsizetype index = m_series->slices().indexOf(slice);
        if (state && index >= 0)
            setHighlighted(index);
        else if (!state && m_highlighted == index)
            setHighlighted(std::nullopt);
    });
    connect(m_series, &QPieSeries::clicked, this, [this](QPieSlice *slice) {
        const qsizetype index = m_series->slices().indexOf(slice);
        // Only what the user sees highlighted opens: a click without a highlight does nothing.
        if (index >= 0 && m_highlighted == index)
            Q_EMIT highlightedClicked(index);
    });

    // The hole's text lets the pointer through to the ring.
    m_centre->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QVBoxLayout(m_centre);
    // The side margins of 24 add up to the 48 that placeCentre() takes off the caption's width;
    // change both together.
    layout->setContentsMargins(24, 0, 24, 0);
    layout->setSpacing(2);
    for (QLabel *label : {m_caption, m_figure}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(label);
    }
    m_caption->setObjectName(QStringLiteral("donutCaption"));
    m_figure->setObjectName(QStringLiteral("donutFigure"));
    applyLooks();
}

// Drops the highlight without emitting highlightChanged, so a caller that tracks it must reset its
// own copy.
void DonutChart::setSectors(const QList<Sector> &sectors)
{
    m_sectors = sectors;
    m_highlighted.reset();
    // Deletes the old slices; the series takes ownership of the new ones as they are appended.
    m_series->clear();
    for (const Sector &sector : sectors) {
        auto *slice = new QPieSlice(sector.name, sector.value);
        slice->setLabelVisible(false);
        m_series->append(slice);
    }
    applyLooks();
}

qsizetype DonutChart::sectorCount() const
{
    return m_series->count();
}

// The full caption is kept apart from the label, which may show a shortened form; centreCaption()
// returns the full one.
void DonutChart::setCentreText(const QString &caption, const QString &figure)
{
    m_captionText = caption;
    m_figure->setText(figure);
    placeCentre();
}

QString DonutChart::centreCaption() const
{
    return m_captionText;
}

QString DonutChart::centreFigure() const
{
    return m_figure->text();
}

void DonutChart::setHighlighted(std::optional<qsizetype> index)
{
    // An index out of range counts as no highlight. The comparison that follows keeps repeated
    // hovers from repainting and signalling again.
    if (index && (*index < 0 || *index >= m_series->count()))
        index.reset();
    if (index == m_highlighted)
        return;
    m_highlighted = index;
    applyLooks();
    Q_EMIT highlightChanged(m_highlighted);
}

// Includes the fading while another sector is highlighted; an index out of range gives an invalid
// colour.
QColor DonutChart::drawnColour(qsizetype index) const
{
    const QList<QPieSlice *> slices = m_series->slices();
    return index >= 0 && index < slices.size() ? slices[index]->brush().color() : QColor();
}

void DonutChart::resizeEvent(QResizeEvent *event)
{
    QChartView::resizeEvent(event);
    placeCentre();
}

void DonutChart::changeEvent(QEvent *event)
{
    QChartView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        applyLooks();
}

// Sets every slice anew from m_sectors and m_highlighted, so sectors faded earlier regain their
// full colour. Fonts and palettes go to the child labels, not to the chart itself, so this does
// not set off changeEvent() again.
void DonutChart::applyLooks()
{
    const QColor background = palette().color(QPalette::Base);
    chart()->setBackgroundBrush(background);
    chart()->setBackgroundPen(Qt::NoPen);
    const QList<QPieSlice *> slices = m_series->slices();
    for (qsizetype i = 0; i < slices.size() && i < m_sectors.size(); ++i) {
        // A sector without a valid colour is drawn grey.
        QColor fill = m_sectors[i].colour.isValid() ? m_sectors[i].colour : QColor(Qt::gray);
        if (m_highlighted && *m_highlighted != i)
            fill.setAlphaF(fadedOpacity);
        slices[i]->setBrush(fill);
        // The gap between sectors: a line of the card's colour.
        slices[i]->setPen(QPen(background, 1.5));
        slices[i]->setExploded(false);
    }
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_caption->setFont(caption);
    QPalette secondary = palette();
    QColor text = secondary.color(QPalette::WindowText);
    text.setAlphaF(0.65);
    secondary.setColor(QPalette::WindowText, text);
    m_caption->setPalette(secondary);
    QFont figure = font();
    figure.setPointSizeF(figure.pointSizeF() * 1.35);
    figure.setWeight(QFont::DemiBold);
    m_figure->setFont(figure);
}

void DonutChart::placeCentre()
{
    // The hole's width, so that a long name is cut off inside the ring, not across it.
    const int side = std::min(width(), height());
    // The ring is as wide as the shorter side, so the hole is measured from that: a view of 300 by
    // 200 uses 200.
    const int hole = int(side * holeRatio);
    m_centre->setFixedWidth(std::max(hole, 40));
    m_centre->adjustSize();
    m_centre->move((width() - m_centre->width()) / 2, (height() - m_centre->height()) / 2);
    const QFontMetrics metrics(m_caption->font());
    // Shortens from the full caption each time, so it grows back when the view does. A centre 120
    // wide leaves 72 pixels for it; at the minimum of 40 the difference is negative and is raised
    // to 0.
    m_caption->setText(metrics.elidedText(m_captionText, Qt::ElideRight, std::max(0, m_centre->width() - 48)));
}
