/*
 * Draws line series on a shared time and value axis and lets the mouse brush a range of dates.
 * setLines() refits the value axis, while setTimeAxis() sets the span and labels of the time axis.
 * A drag is held as two instants, not pixels: mouse positions become dates through dateAt(), and
 * placeBrush() turns the dates back into a rectangle whenever the plot or the time axis changes.
 * Press, move and release share m_pressAt, m_dragging and m_drag, and endDrag() clears all three.
 */
#include "widgets/TimeSeriesChart.h"

#include "core/CalendarDates.h"
#include "localization/MoneyText.h"

#include <QCategoryAxis>
#include <QChart>
#include <QEvent>
#include <QGraphicsLayout>
#include <QGraphicsRectItem>
#include <QLegend>
#include <QLineSeries>
#include <QMouseEvent>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

TimeSeriesChart::TimeSeriesChart(QWidget *parent)
    : QChartView(new QChart, parent)
    , m_timeAxis(new QCategoryAxis)
    , m_valueAxis(new QValueAxis)
{
    setObjectName(QStringLiteral("timeSeriesChart"));
    // A picture the mouse reads: no Tab stop that shows nothing and takes no key.
    setFocusPolicy(Qt::NoFocus);
    setRenderHint(QPainter::Antialiasing);
    // A line's item reports its bounds without the dots on its points: repainting only
    // what changed leaves pieces of the old dots behind when the points move.
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    setFrameShape(QFrame::NoFrame);
    setMinimumHeight(160);
    QChart *c = chart();
    c->legend()->hide();
    c->setAnimationOptions(QChart::NoAnimation);
    c->setBackgroundRoundness(0);
    c->setMargins(QMargins(0, 4, 4, 0));
    c->layout()->setContentsMargins(0, 0, 0, 0);
    // The values are euros: their labels take the separators of the money texts beside
    // the chart ("3.000" in every language), without the cents.
    c->setLocalizeNumbers(true);
    c->setLocale(MoneyText::locale());
    c->addAxis(m_timeAxis, Qt::AlignBottom);
    c->addAxis(m_valueAxis, Qt::AlignLeft);
    m_timeAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_timeAxis->setTruncateLabels(false);
    m_valueAxis->setLabelFormat(QStringLiteral("%.0f"));
    m_valueAxis->setTickCount(5);
    m_valueAxis->setRange(0, 1);

    // A child of the chart, so its rectangle is in the chart's coordinates, the same that
    // plotArea() and mapToPosition() use.
    m_brush = new QGraphicsRectItem(c);
    m_brush->setPen(Qt::NoPen);
    m_brush->setZValue(10);
    m_brush->hide();
    // The plot area moves on a resize, and also when wider value labels push it aside; a brush
    // under way has to follow.
    connect(c, &QChart::plotAreaChanged, this, [this] { placeBrush(); });
    // Comes last because it colours both axes and the brush, which must exist by then.
    applyPalette();
}

void TimeSeriesChart::setLines(const QList<Line> &lines)
{
    QChart *c = chart();
    if (lines.size() != m_series.size()) {
        for (QLineSeries *series : std::as_const(m_series)) {
            // removeSeries() hands ownership back, so the series must be deleted here.
            c->removeSeries(series);
            delete series;
        }
        m_series.clear();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            auto *series = new QLineSeries(this);
            series->setPointsVisible(true);
            series->setMarkerSize(7);
            // A series must be in the chart before an axis can be attached to it.
            c->addSeries(series);
            series->attachAxis(m_timeAxis);
            series->attachAxis(m_valueAxis);
            m_series.append(series);
        }
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QLineSeries *series = m_series[i];
        const Line &line = lines[i];
        series->setName(line.name);
        QPen pen(line.colour, line.width);
        // A round cap lengthens each dash by half the pen's width at both ends and would eat into
        // the gaps.
        pen.setCapStyle(line.dashes.isEmpty() ? Qt::RoundCap : Qt::FlatCap);
        pen.setJoinStyle(Qt::RoundJoin);
        if (!line.dashes.isEmpty())
            pen.setDashPattern(line.dashes);
        series->setPointsVisible(line.markPoints);
        series->setPen(pen);
        series->setBrush(line.colour);
        // replace() announces the whole list once, where adding point by point would signal for
        // each.
        series->replace(line.points);
    }
    fitValueAxis();
}

void TimeSeriesChart::setTimeAxis(qint64 fromMs, qint64 toMs, const QList<Label> &labels, Placement placement)
{
    // The old labels go first: with categories present, the axis refuses a start value that is not
    // below the end of the first one. The loop runs over a copy of the list, so removing inside it
    // is fine.
    for (const QString &label : m_timeAxis->categoriesLabels())
        m_timeAxis->remove(label);
    // An empty or reversed span becomes one millisecond wide, so the axis has a width to map with.
    if (toMs <= fromMs)
        toMs = fromMs + 1;
    m_timeAxis->setStartValue(double(fromMs));
    m_timeAxis->setRange(double(fromMs), double(toMs));
    m_timeAxis->setLabelsPosition(placement == Placement::onValue ? QCategoryAxis::AxisLabelsPositionOnValue
                                                                  : QCategoryAxis::AxisLabelsPositionCenter);
    for (const Label &label : labels) {
        // A label ends its span, so one at the very start would name an empty span. From 0 to 100,
        // a label at 0 is dropped and one at 100 stays.
        if (label.atMs <= fromMs || label.atMs > toMs)
            continue;
        // The axis keys its spans by their text: two months of one name a year apart
        // would be one span. An invisible mark keeps them apart.
        QString text = label.text;
        // The loop adds marks until the text is new: a third "Jan" carries two of them.
        while (m_timeAxis->categoriesLabels().contains(text))
            text.append(QChar(0x200B));
        // The axis takes a span only if it ends after the one before, hence the ascending order
        // asked of the caller.
        m_timeAxis->append(text, double(label.atMs));
    }
    placeBrush();
}

void TimeSeriesChart::setValueLabelFormat(const QString &format)
{
    m_valueAxis->setLabelFormat(format);
}

void TimeSeriesChart::fitValueAxis()
{
    // Both bounds start at 0, so the axis includes zero: values from 120 to 480 are fitted from 0,
    // not from 120.
    double low = 0;
    double high = 0;
    for (const QLineSeries *series : std::as_const(m_series)) {
        for (const QPointF &point : series->points()) {
            low = std::min(low, point.y());
            high = std::max(high, point.y());
        }
    }
    // Nothing to show (or only zeros): 0 to a round amount, not fractions of one.
    if (high <= low)
        high = low + emptyValueSpan;
    // applyNiceNumbers() changes the tick count along with the range; starting from 5 each time
    // keeps one fit from influencing the next.
    m_valueAxis->setTickCount(5);
    m_valueAxis->setRange(low, high);
    m_valueAxis->applyNiceNumbers();
}

QRectF TimeSeriesChart::plotRect() const
{
    const QChart *c = chart();
    return mapFromScene(c->mapToScene(c->plotArea())).boundingRect();
}

std::optional<QDateTime> TimeSeriesChart::dateAt(qreal viewportX)
{
    QChart *c = chart();
    const QRectF plot = c->plotArea();
    if (m_series.isEmpty() || plot.isEmpty())
        return std::nullopt;
    // Only x matters here; the 0 for y is a filler. The position is rounded because the view maps
    // whole pixels.
    const QPointF inChart = c->mapFromScene(mapToScene(QPointF(viewportX, 0).toPoint()));
    // A pixel's rounding either side of the edges still belongs to the plot.
    if (inChart.x() < plot.left() - 0.5 || inChart.x() > plot.right() + 0.5)
        return std::nullopt;
    // A position within the half-pixel tolerance counts as the edge itself, so the date does not
    // fall outside the axis range.
    const double x = std::clamp(inChart.x(), plot.left(), plot.right());
    // The first series can stand for the others, since all are attached to the same two axes.
    const double ms = c->mapToValue(QPointF(x, plot.center().y()), m_series.first()).x();
    if (!std::isfinite(ms))
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(ms)), CalendarDates::current());
}

qreal TimeSeriesChart::positionOf(const QDateTime &instant)
{
    QChart *c = chart();
    if (m_series.isEmpty())
        return 0;
    // The reverse of dateAt(), but without its limits: an instant outside the axis range gives an
    // x outside the plot. The value axis's minimum only fills in the y.
    const QPointF inChart =
        c->mapToPosition(QPointF(double(instant.toMSecsSinceEpoch()), m_valueAxis->min()), m_series.first());
    return mapFromScene(c->mapToScene(inChart)).x();
}

bool TimeSeriesChart::isBrushShown() const
{
    return m_brush->isVisible();
}

void TimeSeriesChart::mousePressEvent(QMouseEvent *event)
{
    if (m_brushEnabled && event->button() == Qt::LeftButton) {
        // A press only records where it began; nothing is shaded until the pointer has moved far
        // enough.
        m_pressAt = event->position();
        m_dragging = false;
        event->accept();
        return;
    }
    QChartView::mousePressEvent(event);
}

void TimeSeriesChart::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressAt && (event->buttons() & Qt::LeftButton)) {
        // The distance is horizontal plus vertical, so 2 pixels right and 2 down reach the 4
        // needed. Once started, the drag continues even if the pointer returns to where it began.
        if (!m_dragging && (event->position() - *m_pressAt).manhattanLength() >= minimumDragDistance)
            m_dragging = true;
        if (m_dragging)
            updateBrush(event->position());
        event->accept();
        return;
    }
    QChartView::mouseMoveEvent(event);
}

void TimeSeriesChart::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pressAt && event->button() == Qt::LeftButton) {
        // Copied before endDrag() clears it. The signal goes out last, so that its receivers find
        // the drag over and the brush hidden.
        const std::optional<Range> range = m_dragging ? m_drag : std::nullopt;
        endDrag();
        event->accept();
        if (range)
            Q_EMIT brushed(range->first, range->second);
        return;
    }
    QChartView::mouseReleaseEvent(event);
}

void TimeSeriesChart::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (m_brushEnabled && event->button() == Qt::LeftButton) {
        // This clears m_pressAt, so the button release that follows a double-click does not report
        // a range.
        endDrag();
        event->accept();
        Q_EMIT clearRequested();
        return;
    }
    QChartView::mouseDoubleClickEvent(event);
}

void TimeSeriesChart::changeEvent(QEvent *event)
{
    QChartView::changeEvent(event);
    // The chart has brushes and fonts of its own and does not take up the widget's palette by
    // itself.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        applyPalette();
}

void TimeSeriesChart::updateBrush(const QPointF &current)
{
    const QRectF plot = plotRect();
    if (plot.isEmpty() || !m_pressAt)
        return;
    // The moving end stays inside the plot; a drag that starts outside it maps to no
    // date and leaves the selection as it was.
    const qreal x = std::clamp(current.x(), plot.left(), plot.right());
    const std::optional<QDateTime> from = dateAt(m_pressAt->x());
    const std::optional<QDateTime> to = dateAt(x);
    if (!from || !to)
        return;
    // Dragging from March back to January still stores January first, the order that brushed()
    // promises.
    m_drag = *from <= *to ? Range(*from, *to) : Range(*to, *from);
    placeBrush();
}

void TimeSeriesChart::placeBrush()
{
    if (!m_drag || m_series.isEmpty()) {
        m_brush->hide();
        return;
    }
    QChart *c = chart();
    const QRectF plot = c->plotArea();
    const auto xOf = [&](const QDateTime &instant) {
        return c->mapToPosition(QPointF(double(instant.toMSecsSinceEpoch()), m_valueAxis->min()), m_series.first()).x();
    };
    // The axis may change during a drag and leave a stored date outside it; the shade then stops
    // at the plot's edge.
    const qreal left = std::clamp(xOf(m_drag->first), plot.left(), plot.right());
    const qreal right = std::clamp(xOf(m_drag->second), plot.left(), plot.right());
    // At least one pixel wide, so that a range of no length still shows: left and right both at
    // 120 give 120 to 121.
    m_brush->setRect(QRectF(QPointF(left, plot.top()), QPointF(std::max(right, left + 1), plot.bottom())));
    m_brush->show();
}

void TimeSeriesChart::endDrag()
{
    m_pressAt.reset();
    m_dragging = false;
    // Hiding the rectangle is not enough: with m_drag still set, the next placeBrush() would show
    // it again.
    m_drag.reset();
    m_brush->hide();
}

void TimeSeriesChart::applyPalette()
{
    QChart *c = chart();
    const QPalette &p = palette();
    c->setBackgroundBrush(p.color(QPalette::Base));
    c->setBackgroundPen(Qt::NoPen);
    c->setPlotAreaBackgroundVisible(false);
    QColor secondary = p.color(QPalette::Text);
    secondary.setAlphaF(0.6);
    QColor grid = p.color(QPalette::Text);
    grid.setAlphaF(0.12);
    QFont caption = font();
    // Taken from the widget's font on each call, so repeated calls do not shrink it further: 10
    // points give 8.5 every time.
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    for (QAbstractAxis *axis : {static_cast<QAbstractAxis *>(m_timeAxis), static_cast<QAbstractAxis *>(m_valueAxis)}) {
        axis->setLabelsColor(secondary);
        axis->setLabelsFont(caption);
        axis->setGridLineColor(grid);
        axis->setLinePenColor(grid);
    }
    m_timeAxis->setGridLineVisible(true);
    m_valueAxis->setMinorGridLineVisible(false);
    QColor shade = p.color(QPalette::Text);
    shade.setAlphaF(0.15);
    m_brush->setBrush(shade);
}
