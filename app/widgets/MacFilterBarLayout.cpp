/*
 * Places four groups in one, two or three rows depending on the width on offer. measure() turns
 * the items into sizes, chooseRows() picks the rows from those sizes and a width, and both the
 * height queries and setGeometry() go through these two, so the height asked for matches the rows
 * placed. An item's role is its position in the list, which is the order in which it was added.
 */
#include "widgets/MacFilterBarLayout.h"

#include <QWidget>

MacFilterBarLayout::MacFilterBarLayout(QWidget *parent, int spacing, int rowSpacing)
    : QLayout(parent)
    , m_spacing(spacing)
    , m_rowSpacing(rowSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

MacFilterBarLayout::~MacFilterBarLayout()
{
    // takeAt(0) returns null once the list is empty, which ends the loop; the layout owns its
    // items and deletes each one here.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void MacFilterBarLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *MacFilterBarLayout::itemAt(int index) const
{
    // QLayout walks its items by raising the index until it gets null, so an index past the end
    // must give null rather than assert.
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *MacFilterBarLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QList<QSize> MacFilterBarLayout::measure() const
{
    QList<QSize> sizes;
    // An item without a valid hint reports -1 by -1; expandedTo() lifts that to zero so it can't
    // subtract from the sums.
    for (QLayoutItem *item : m_items)
        sizes.append(item->isEmpty() ? QSize(0, 0) : item->sizeHint().expandedTo(QSize(0, 0)));
    return sizes;
}

QList<QList<int>> MacFilterBarLayout::chooseRows(const QList<QSize> &sizes, int width) const
{
    // Gaps count only between groups that have a width: widths 300, 200, 0 and 100 with a spacing
    // of 12 need 600 + 2 × 12 = 624.
    auto fits = [&](const QList<int> &members) {
        int need = 0;
        int present = 0;
        for (int member : members) {
            if (sizes.at(member).width() > 0) {
                need += sizes.at(member).width();
                ++present;
            }
        }
        if (present > 0)
            need += m_spacing * (present - 1);
        return width >= need;
    };
    if (fits({0, 1, 2, 3}))
        return {{0, 1, 2, 3}};
    if (fits({0, 1, 3}))
        return {{0, 1, 3}, {2}};
    // This last arrangement is taken without a width test, so its rows may still be wider than the
    // bar.
    return {{0}, {1, 3}, {2}};
}

int MacFilterBarLayout::heightOf(const QList<QList<int>> &rows, const QList<QSize> &sizes) const
{
    int height = 0;
    int kept = 0;
    for (const QList<int> &row : rows) {
        int tallest = 0;
        for (int member : row)
            tallest = std::max(tallest, sizes.at(member).height());
        // A row of empty groups adds neither height nor gap: rows 30, 0 and 24 high with a row
        // spacing of 8 give 30 + 24 + 8 = 62.
        if (tallest > 0) {
            height += tallest;
            ++kept;
        }
    }
    return kept > 0 ? height + m_rowSpacing * (kept - 1) : 0;
}

QList<QList<int>> MacFilterBarLayout::rows(int width) const
{
    if (m_items.size() != 4)
        return {};
    return chooseRows(measure(), width);
}

QSize MacFilterBarLayout::sizeHint() const
{
    if (m_items.size() != 4)
        return {0, 0};
    const QList<QSize> sizes = measure();
    // Three gaps always counted for the unbounded proposal.
    int width = 3 * m_spacing;
    for (const QSize &size : sizes)
        width += size.width();
    const QMargins margins = contentsMargins();
    // This width is at least what the one-row test needs, so the hint's height is that of a single
    // row.
    return QSize(width, heightOf(chooseRows(sizes, width), sizes)).grownBy(margins);
}

QSize MacFilterBarLayout::minimumSize() const
{
    if (m_items.size() != 4)
        return {0, 0};
    // Narrower than its widest group the bar overflows to the right, so it asks for no
    // width of its own; the height follows heightForWidth().
    return {0, 0};
}

int MacFilterBarLayout::heightForWidth(int width) const
{
    if (m_items.size() != 4)
        return 0;
    const QMargins margins = contentsMargins();
    const QList<QSize> sizes = measure();
    // Rows are chosen for the width inside the margins, as in setGeometry(); using the outer width
    // could pick fewer rows than get placed.
    const int inner = width - margins.left() - margins.right();
    return heightOf(chooseRows(sizes, inner), sizes) + margins.top() + margins.bottom();
}

void MacFilterBarLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    if (m_items.size() != 4)
        return;
    const QRect bounds = rect.marginsRemoved(contentsMargins());
    const QList<QSize> sizes = measure();
    int y = bounds.top();
    for (const QList<int> &row : chooseRows(sizes, bounds.width())) {
        int rowHeight = 0;
        for (int member : row)
            rowHeight = std::max(rowHeight, sizes.at(member).height());
        int x = bounds.left();
        for (int member : row) {
            const QSize size = sizes.at(member);
            // Group 3 moves to the right edge but never left of x: in a width of 500 a group 100
            // wide goes to 400, or stays at 432 if the groups before it reach that far.
            if (member == 3 && size.width() > 0)
                x = std::max(x, bounds.left() + bounds.width() - size.width());
            m_items.at(member)->setGeometry(QRect(QPoint(x, y + (rowHeight - size.height()) / 2), size));
            if (size.width() > 0)
                x += size.width() + m_spacing;
        }
        if (rowHeight > 0)
            y += rowHeight + m_rowSpacing;
    }
}
