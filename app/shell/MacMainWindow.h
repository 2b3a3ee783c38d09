#pragma once

#include <QMainWindow>
#include <QPointer>

class MacRootView;
class TillwiseApp;

// One main window: its menu bar, and the root view over the ledger, or the failure
// screen when the ledger could not be opened. When the last sheet over it closes, the
// window takes the keyboard back (to the widget that had it), so shortcuts and typing
// work at once. GUI thread.
class MacMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MacMainWindow(TillwiseApp &app, QWidget *parent = nullptr);

    // None in the failure state.
    MacRootView *rootView() const { return m_root; }

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A dialog of this window (a sheet, a question, an alert) that is or was on screen.
    bool isSheetOfMine(QObject *object) const;
    void takeBackFocus();

    TillwiseApp &m_app;
    MacRootView *m_root = nullptr;
    QPointer<QWidget> m_focusBeforeSheet;
};
