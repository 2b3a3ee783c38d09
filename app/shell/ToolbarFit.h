#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QToolBar;
class QToolButton;

// Keeps every action of a toolbar in sight: while its items do not fit its width, the
// buttons of `shortenFirst` show their icon only (their text goes to the tooltip), one by
// one in that order, before the toolbar would hide any item behind its extension button.
// Looks again whenever the toolbar is resized or an item changes. GUI thread; owned by
// the toolbar.
class ToolbarFit : public QObject
{
    Q_OBJECT

public:
    ToolbarFit(QToolBar *toolBar, QList<QAction *> shortenFirst);
    ~ToolbarFit() override;

    // Lays the buttons out for the toolbar's present width.
    void refit();
    // The buttons of `shortenFirst` now shown as icon only.
    QList<QAction *> shortened() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Widths
    {
        int full;
        int iconOnly;
    };
    Widths widths(QToolButton *button);

    QToolBar *m_toolBar;
    QList<QPointer<QAction>> m_actions;
    QHash<QAction *, QString> m_tooltips;  // as given, before a shortened button names itself there
    QHash<QString, Widths> m_widths;       // by text and font
    QToolButton *m_probe = nullptr;        // measures a button in either style, off screen
    bool m_fitting = false;
};
