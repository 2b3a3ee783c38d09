/*
 * Keeps the current row of a tree list on sections by stepping in where Qt would move it: cursor
 * keys, type-ahead search and the mouse. Each override either lets the base class act and corrects
 * the result, or swallows the event before the base class sees it. isSection is the one test they
 * all rest on, directly or through a helper.
 */
#include "shell/SidebarList.h"

#include <QKeyEvent>
#include <QMouseEvent>

SidebarList::SidebarList(int sectionRole, QWidget *parent)
    : QTreeWidget(parent)
    , m_sectionRole(sectionRole)
{
}

bool SidebarList::isSection(const QModelIndex &index) const
{
    return index.isValid() && index.data(m_sectionRole).isValid();
}

QModelIndex SidebarList::sectionFrom(int row, int step) const
{
    // Walks top-level rows only; a start outside the list, such as -1, ends at once with an
    // invalid index.
    for (; row >= 0 && row < topLevelItemCount(); row += step) {
        const QModelIndex index = model()->index(row, 0);
        if (isSection(index))
            return index;
    }
    return {};
}

QModelIndex SidebarList::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex target = QTreeWidget::moveCursor(action, modifiers);
    if (isSection(target) || !target.isValid())
        return target;
    // Landed on a heading: on in the same direction to the next section, else back the
    // other way (Home lands on the first heading, Up from the first section too).
    const bool upwards = action == MoveUp || action == MovePrevious || action == MovePageUp || action == MoveEnd
        || action == MoveLeft;
    const int step = upwards ? -1 : 1;
    if (const QModelIndex ahead = sectionFrom(target.row() + step, step); ahead.isValid())
        return ahead;
    // With a heading in row 0 and a section in row 1, Up lands on 0, finds nothing from -1 on,
    // then searches down from 1 and stays on that section.
    if (const QModelIndex behind = sectionFrom(target.row() - step, -step); behind.isValid())
        return behind;
    return currentIndex();
}

void SidebarList::keyPressEvent(QKeyEvent *event)
{
    const bool pageKey = event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
    if (pageKey && event->modifiers().testFlag(Qt::ControlModifier)) {
        // Ignoring the event passes it on to the parent widget; the base class would have used it
        // to move.
        event->ignore();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void SidebarList::keyboardSearch(const QString &search)
{
    // Persistent, so it still points at the same row if the model changes during the search.
    const QPersistentModelIndex before = currentIndex();
    QTreeWidget::keyboardSearch(search);
    if (!isSection(currentIndex()) && before.isValid())
        setCurrentIndex(before);
}

bool SidebarList::overHeading(const QMouseEvent *event) const
{
    const QModelIndex index = indexAt(event->position().toPoint());
    return index.isValid() && !isSection(index);
}

void SidebarList::mousePressEvent(QMouseEvent *event)
{
    if (overHeading(event)) {
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

void SidebarList::mouseMoveEvent(QMouseEvent *event)
{
    // A drag from a section stops at the heading instead of moving onto it.
    if (event->buttons() != Qt::NoButton && overHeading(event)) {
        event->accept();
        return;
    }
    QTreeWidget::mouseMoveEvent(event);
}

void SidebarList::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (overHeading(event)) {
        event->accept();
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}
