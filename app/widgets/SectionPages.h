#pragma once

#include <QStackedWidget>

class MacEmptyState;
class QScrollArea;

// The ground most sections lie on: a frameless scroll area filling the section over the
// window background, holding a stack of pages (this widget). addEmptyPage() adds the page
// of a section with nothing to show; the section adds its other pages with addWidget().
// GUI thread.
class SectionPages : public QStackedWidget
{
    Q_OBJECT

public:
    static constexpr int emptyMinimumHeight = 400;

    // Sets `section`'s layout (it must have none) to the scroll area over these pages.
    explicit SectionPages(QWidget *section);

    QScrollArea *scrollArea() const { return m_scroll; }

    // A page holding `empty` at its top, at least `minimumHeight` tall; the page's index.
    int addEmptyPage(MacEmptyState *empty, int minimumHeight = emptyMinimumHeight);
    // Puts `empty` in place of the empty state of the page at `index` (the old one is
    // deleted), at the same minimum height.
    void replaceEmptyState(int index, MacEmptyState *empty);

private:
    QScrollArea *m_scroll;
};
