/*
 * Replaces the arrow direction in the style option that QHeaderView fills for a section, so
 * drawing and sectionOption() agree.
 */
#include "ledger/SortArrowHeader.h"

SortArrowHeader::SortArrowHeader(Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent)
{
}

QStyleOptionHeader SortArrowHeader::sectionOption(int logicalIndex) const
{
    QStyleOptionHeader option;
    initStyleOption(&option);
    initStyleOptionForIndex(&option, logicalIndex);
    return option;
}

void SortArrowHeader::initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    // The base class has already decided whether this section carries the arrow; a section without
    // one stays without.
    if (option->sortIndicator == QStyleOptionHeader::None)
        return;
    // The styles draw SortUp as an arrow pointing up.
    option->sortIndicator =
        sortIndicatorOrder() == Qt::DescendingOrder ? QStyleOptionHeader::SortDown : QStyleOptionHeader::SortUp;
}
