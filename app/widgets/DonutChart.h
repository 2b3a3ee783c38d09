#pragma once

#include <QChartView>
#include <QColor>
#include <QList>
#include <QString>

#include <optional>

class QLabel;
class QPieSeries;
class QWidget;

// A ring of sectors, one per value, in the given order from twelve o'clock clockwise,
// with a text in its hole. Pointing at a sector highlights it (the others fade to 0.4)
// and says so; a click on the highlighted sector reports it. Sectors are kept apart by
// a thin line of the background colour. GUI thread.
class DonutChart : public QChartView
{
    Q_OBJECT

public:
    struct Sector
    {
        QString name;  // for the accessibility tree, not drawn
        double value = 0;
        QColor colour;
    };

    static constexpr double holeRatio = 0.62;
    static constexpr double fadedOpacity = 0.4;

    explicit DonutChart(QWidget *parent = nullptr);

    // Replaces the sectors; the highlight goes.
    void setSectors(const QList<Sector> &sectors);
    qsizetype sectorCount() const;
    // What the hole shows: a caption over a larger figure. Plain text.
    void setCentreText(const QString &caption, const QString &figure);
    QString centreCaption() const;
    QString centreFigure() const;

    std::optional<qsizetype> highlighted() const { return m_highlighted; }
    // As the pointer does; none clears.
    void setHighlighted(std::optional<qsizetype> index);
    // The sector's fill as drawn now (its colour, faded while another is highlighted).
    QColor drawnColour(qsizetype index) const;
    QPieSeries *pieSeries() const { return m_series; }

Q_SIGNALS:
    void highlightChanged(std::optional<qsizetype> index);
    void highlightedClicked(qsizetype index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyLooks();
    void placeCentre();

    QPieSeries *m_series;
    QList<Sector> m_sectors;
    std::optional<qsizetype> m_highlighted;
    QWidget *m_centre;
    QLabel *m_caption;
    QLabel *m_figure;
    QString m_captionText;
};
