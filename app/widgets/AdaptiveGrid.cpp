/*
 * Arranges its items in a grid whose column count comes either from a minimum column width or from
 * a size class, fixed or derived from the grid's own width. Each change ends in arrange(), which
 * moves the items only when the count differs from the one last laid out.
 */
#include "widgets/AdaptiveGrid.h"

#include <QGridLayout>
#include <QResizeEvent>

AdaptiveGrid::AdaptiveGrid(int spacing, QWidget *parent)
    : QWidget(parent)
    , m_layout(new QGridLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(spacing);
    m_layout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
}

void AdaptiveGrid::addItem(QWidget *item)
{
    item->setParent(this);
    if (m_maximumColumn > 0)
        item->setMaximumWidth(m_maximumColumn);
    m_items.append(item);
    // Zero never equals a real column count, which is at least 1, so arrange() cannot return early
    // and the new item gets its cell.
    m_arrangedColumns = 0;
    arrange();
}

void AdaptiveGrid::setSizeClass(std::optional<AdaptiveLayout::SizeClass> sizeClass)
{
    m_followsWidth = !sizeClass.has_value();
    m_sizeClass = sizeClass;
    if (m_followsWidth)
        m_sizeClass = AdaptiveLayout::sizeClass(width());
    arrange();
}

void AdaptiveGrid::setColumnWidths(int minimum, int maximum)
{
    m_minimumColumn = minimum;
    m_maximumColumn = maximum;
    for (QWidget *item : m_items)
        item->setMaximumWidth(maximum);
    m_arrangedColumns = 0;
    arrange();
}

int AdaptiveGrid::columnCount() const
{
    if (m_minimumColumn > 0) {
        const int spacing = m_layout->horizontalSpacing();
        // n columns need n * minimum + (n - 1) * spacing. With minimum 200 and spacing 20, a width
        // of 640 gives 660 / 220 = 3, and 639 gives 2.
        return qMax(1, (width() + spacing) / (m_minimumColumn + spacing));
    }
    return AdaptiveLayout::columns(m_sizeClass);
}

std::pair<int, int> AdaptiveGrid::cellOf(QWidget *item) const
{
    const int index = m_layout->indexOf(item);
    if (index < 0)
        return {-1, -1};
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    m_layout->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    return {row, column};
}

void AdaptiveGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_minimumColumn > 0) {
        arrange();
    } else if (m_followsWidth) {
        m_sizeClass = AdaptiveLayout::sizeClass(event->size().width());
        arrange();
    }
}

void AdaptiveGrid::arrange()
{
    const int columns = columnCount();
    if (columns == m_arrangedColumns)
        return;
    for (QWidget *item : m_items)
        m_layout->removeWidget(item);
    // QGridLayout keeps its column count when items leave, so old stretches would still claim room
    // for emptied columns.
    for (int i = 0; i < m_layout->columnCount(); ++i)
        m_layout->setColumnStretch(i, 0);
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_layout->addWidget(m_items.at(i), int(i / columns), int(i % columns));
    for (int i = 0; i < columns; ++i) {
        m_layout->setColumnStretch(i, 1);
        m_layout->setColumnMinimumWidth(i, 10);
    }
    m_arrangedColumns = columns;
}
