#pragma once

#include <QChartView>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QString>

#include <optional>
#include <utility>

class QCategoryAxis;
class QGraphicsRectItem;
class QLineSeries;
class QValueAxis;

// A line chart over time: one line per series with its points marked, a time axis
// labelled where the caller says, a value axis of euros that follows the values, its
// labels with the money texts' separators (MoneyText::locale()) whatever the language. With the brush
// on, a drag across the plot (4 pixels at least) shades the range under it and reports
// it when the button is released; a double-click asks to clear the range. The whole view
// is drawn again on every change, so moved points leave nothing behind. The legend is
// the caller's (ChartLegend), so that it can sit where the page wants it. GUI thread.
class TimeSeriesChart : public QChartView
{
    Q_OBJECT

public:
    struct Line
    {
        QString name;
        QColor colour;
        QList<QPointF> points;  // x: milliseconds since 1970, ascending; y: the value
        qreal width = 2;
        QList<qreal> dashes{};   // on, off, … in line widths; none: solid
        bool markPoints = true;  // a dot on each point (off for long daily series)
    };
    // A label of the time axis, with its grid line.
    struct Label
    {
        qint64 atMs;  // onValue: where it stands; betweenLabels: the end of the span it names
        QString text;
    };
    enum class Placement {
        onValue,        // each label under its own instant
        betweenLabels,  // each label centred on the span from the previous label (or the start)
    };
    using Range = std::pair<QDateTime, QDateTime>;

    static constexpr int minimumDragDistance = 4;
    // The value axis's span while every value is 0 (or there is none).
    static constexpr double emptyValueSpan = 100;

    explicit TimeSeriesChart(QWidget *parent = nullptr);

    // Replaces the lines. With as many lines as before, the series stay and only their
    // points and looks change (one repaint, no new graphics items).
    void setLines(const QList<Line> &lines);
    // The time axis from `fromMs` to `toMs` with these labels (ascending).
    void setTimeAxis(qint64 fromMs, qint64 toMs, const QList<Label> &labels, Placement placement);
    // printf form of the value labels ("%.0f"), in the money texts' separators.
    void setValueLabelFormat(const QString &format);
    void setBrushEnabled(bool enabled) { m_brushEnabled = enabled; }

    // The instant under a horizontal position of the viewport, none left or right of the
    // plot area (or before the chart has lines).
    std::optional<QDateTime> dateAt(qreal viewportX);
    // The viewport x of an instant.
    qreal positionOf(const QDateTime &instant);
    // The range being brushed, while a drag is under way.
    std::optional<Range> dragSelection() const { return m_drag; }
    bool isBrushShown() const;
    QLineSeries *series(qsizetype index) const { return m_series.value(index); }
    qsizetype seriesCount() const { return m_series.size(); }
    QCategoryAxis *timeAxis() const { return m_timeAxis; }
    QValueAxis *valueAxis() const { return m_valueAxis; }
    // The plot area in viewport coordinates.
    QRectF plotRect() const;

Q_SIGNALS:
    // A drag ended over a range (lower first, whichever way the drag went).
    void brushed(const QDateTime &lower, const QDateTime &upper);
    void clearRequested();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateBrush(const QPointF &current);
    void placeBrush();
    void endDrag();
    void applyPalette();
    void fitValueAxis();

    QList<QLineSeries *> m_series;
    QCategoryAxis *m_timeAxis;
    QValueAxis *m_valueAxis;
    QGraphicsRectItem *m_brush;
    bool m_brushEnabled = false;
    std::optional<QPointF> m_pressAt;
    bool m_dragging = false;
    std::optional<Range> m_drag;
};
