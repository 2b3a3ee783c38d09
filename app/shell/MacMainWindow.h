#pragma once

#include <QMainWindow>

class MacRootView;
class TillwiseApp;

// One main window: its menu bar, and the root view over the ledger, or the failure
// screen when the ledger could not be opened. GUI thread.
class MacMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MacMainWindow(TillwiseApp &app, QWidget *parent = nullptr);

    // None in the failure state.
    MacRootView *rootView() const { return m_root; }

protected:
    void changeEvent(QEvent *event) override;

private:
    TillwiseApp &m_app;
    MacRootView *m_root = nullptr;
};
