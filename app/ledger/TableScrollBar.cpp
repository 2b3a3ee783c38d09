/*
 * Skips the base class's handling of a range change when the handle and the end states are as last
 * painted. paintEvent() records what shown() reports, and sliderChange() compares with it.
 */
#include "ledger/TableScrollBar.h"

#include "ledger/BandedScrollBarStyle.h"

#include <QStyle>
#include <QStyleOptionSlider>

TableScrollBar::TableScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
    , m_style(std::make_unique<BandedScrollBarStyle>())
{
    // setStyle() takes no ownership; m_style keeps the style alive.
    setStyle(m_style.get());
}

TableScrollBar::~TableScrollBar()
{
    // The style goes before QWidget's destructor, which still looks at it.
    setStyle(nullptr);
}

TableScrollBar::Shown TableScrollBar::shown() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
            value() == minimum(), value() == maximum()};
}

void TableScrollBar::sliderChange(SliderChange change)
{
    // Before the first paint there is nothing to compare with, so the change goes through.
    if (change == SliderRangeChange && m_painted && shown() == m_lastPainted)
        return;
    QScrollBar::sliderChange(change);
}

void TableScrollBar::paintEvent(QPaintEvent *event)
{
    m_lastPainted = shown();
    m_painted = true;
    QScrollBar::paintEvent(event);
}
