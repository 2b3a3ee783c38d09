#pragma once

#include <QColor>
#include <QWidget>

// A thin rounded bar filled to a fraction (clamped to 0…1) in a tint, over a faint track.
// Only draws; GUI thread.
class MacProgressBar : public QWidget
{
    Q_OBJECT

public:
    explicit MacProgressBar(QWidget *parent = nullptr, int height = 6);

    // Within its limit: the income green; over it: orange.
    static QColor withinLimit() { return QColor::fromRgbF(0.20f, 0.70f, 0.45f); }
    static QColor overLimit() { return QColor::fromRgbF(1.0f, 0.58f, 0.0f); }

    void setValue(double fraction);
    double value() const { return m_value; }
    void setTint(const QColor &tint);
    QColor tint() const { return m_tint; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_value = 0;
    QColor m_tint;
    int m_height;
};
