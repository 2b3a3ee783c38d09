#pragma once

#include <QColor>
#include <QWidget>

// A filled circle, 9 pixels across, in one colour: a category's or a series' mark beside
// its name. GUI thread.
class ColourDot : public QWidget
{
public:
    explicit ColourDot(const QColor &colour, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour;
};
