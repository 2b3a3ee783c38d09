#pragma once

#include <QTreeWidget>

// The sidebar's list of sections under their group headings. The headings only head:
// arrows, Home, End and the page keys move between sections, skipping them; a click or
// a drag onto a heading changes nothing, and typing a title never stops on one. Ctrl with
// a page key is the window's month step, never a move here, also when the step is
// disabled at the current month. GUI thread.
class SidebarList : public QTreeWidget
{
public:
    // A row is a section when it holds data under `sectionRole`; the others are headings.
    explicit SidebarList(int sectionRole, QWidget *parent = nullptr);

    bool isSection(const QModelIndex &index) const;

    void keyboardSearch(const QString &search) override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    // The nearest section from `row` on in `step`'s direction (row itself included).
    QModelIndex sectionFrom(int row, int step) const;
    bool overHeading(const QMouseEvent *event) const;

    int m_sectionRole;
};
