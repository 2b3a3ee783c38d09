#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>

class QAction;
class QMainWindow;
class QMenuBar;
class QWidget;

// The menu bar of a main window. Apart from About and the help links, no item does work
// of its own: each posts its command for this window through CommandCenter, and the
// window's root view acts. No Undo or Redo.
class MenuCommands
{
public:
    struct Hooks
    {
        std::function<void()> newWindow;
        std::function<void()> showSettings;
        std::function<void()> quit;
    };

    // Builds the menus into `window`'s menu bar. Actions are named "action.<name>" for
    // the tests (quickEntry, import, exportCsvMonth, exportCsvAll, exportPdfMonth,
    // exportPdfAll, erase, previousMonth, nextMonth, thisMonth, newWindow, close, settings,
    // quit, about, website, privacy, terms, support).
    static void install(QMainWindow *window, const Hooks &hooks);

    // The shortcut of the Period menu's "This Month": one no table, list or text field
    // takes (Ctrl+Home moves a table to its first row).
    static QKeySequence thisMonthKeys();

    // The About box: application name, version and an empty build number.
    static void showAbout(QWidget *parent);

    MenuCommands() = delete;
};
