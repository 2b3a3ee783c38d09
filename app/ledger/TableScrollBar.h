#pragma once

#include <QRect>
#include <QScrollBar>

#include <memory>

class BandedScrollBarStyle;

// A scroll bar that leaves out the repaint of a range change that changes nothing it
// shows: over a long ledger every keystroke of a search changes the table's row count,
// while the handle, at its smallest size, stays where it is. It paints through
// `BandedScrollBarStyle`, which keeps the paint on this thread. GUI thread.
class TableScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    explicit TableScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);
    ~TableScrollBar() override;

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // What a paint depends on beyond the widget's own state: the handle and whether
    // either end is reached.
    struct Shown
    {
        QRect handle;
        bool atStart = false;
        bool atEnd = false;
        bool operator==(const Shown &) const = default;
    };
    Shown shown() const;

    std::unique_ptr<BandedScrollBarStyle> m_style;
    bool m_painted = false;
    Shown m_lastPainted;
};
