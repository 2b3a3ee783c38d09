#pragma once

class QScrollArea;
class QStackedWidget;
class QWidget;

// The page a section is drawn on. GUI thread; the widgets made are owned by `section`
// (or by the stack the empty page is added to).
namespace SectionPage {

// Fills `section` with the window's background (from the palette: a style sheet would slow
// the tables) and lays one frameless scroll area over all of it, scrolling `content`; the
// wheel over a value control there scrolls the page (WheelGuard).
QScrollArea *addScroll(QWidget *section, QWidget *content);
// A page for a section's stack: `empty` (an empty state, or a widget holding one) at the
// top, at least `minimumHeight` high.
QWidget *emptyPage(QWidget *empty, int minimumHeight = 400);
// The stack takes the height of the page it shows, not of its tallest page.
void fitToCurrentPage(QStackedWidget *stack);

} // namespace SectionPage
