/*
 * Makes chosen toolbar buttons drop their text, one after another, when the toolbar is too narrow
 * for all of them. An event filter on the toolbar calls refit whenever its size, layout or actions
 * change. refit adds up the width needed with full texts, shortens buttons in the given order
 * until the rest fits, and adjusts tooltips to match. Button widths come from a hidden probe
 * button and are cached.
 */
#include "shell/ToolbarFit.h"

#include <QAction>
#include <QEvent>
#include <QLayout>
#include <QScopedValueRollback>
#include <QStyle>
#include <QThread>
#include <QToolBar>
#include <QToolButton>

ToolbarFit::ToolbarFit(QToolBar *toolBar, QList<QAction *> shortenFirst)
    : QObject(toolBar)
    , m_toolBar(toolBar)
{
    for (QAction *action : shortenFirst) {
        m_actions.append(action);
        // The tooltips as given are saved here because refit overwrites those on the actions;
        // building on the overwritten ones would prefix the text again on each pass.
        m_tooltips.insert(action, action->toolTip());
    }
    toolBar->installEventFilter(this);
    refit();
}

ToolbarFit::~ToolbarFit()
{
    // The probe has no parent widget, so nothing else would delete it.
    delete m_probe;
}

ToolbarFit::Widths ToolbarFit::widths(QToolButton *button)
{
    // A new text or font makes a new key, so a renamed button is measured again.
    const QString key = button->text() + QLatin1Char('\n') + button->font().key();
    if (const auto found = m_widths.constFind(key); found != m_widths.constEnd())
        return *found;
    // A button of the toolbar's own would post a relayout on every change of style.
    if (!m_probe)
        m_probe = new QToolButton;
    m_probe->setStyle(button->style());
    m_probe->setFont(button->font());
    m_probe->setIconSize(button->iconSize());
    m_probe->setIcon(button->icon());
    m_probe->setText(button->text());
    m_probe->setCheckable(button->isCheckable());
    m_probe->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const int full = m_probe->minimumSizeHint().width();
    m_probe->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const int iconOnly = m_probe->minimumSizeHint().width();
    return *m_widths.insert(key, {full, iconOnly});
}

void ToolbarFit::refit()
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "ToolbarFit", "used off the GUI thread");
    // Changing a button's style or an action's tooltip below can send events that come back
    // through eventFilter; the flag stops that recursion.
    if (m_fitting)
        return;
    const QScopedValueRollback<bool> guard(m_fitting, true);
    QLayout *layout = m_toolBar->layout();
    if (!layout)
        return;

    // What the items take side by side at their least, as the toolbar counts before it
    // moves the rest behind its extension button, with every button of ours at full length.
    QHash<QAction *, Widths> ours;
    for (const QPointer<QAction> &action : std::as_const(m_actions)) {
        // Hidden actions are left out: they take no room, so shortening them would gain nothing.
        if (!action || !action->isVisible())
            continue;
        if (auto *button = qobject_cast<QToolButton *>(m_toolBar->widgetForAction(action)))
            ours.insert(action, widths(button));
    }
    int need = 0;
    int items = 0;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (!item || item->isEmpty())
            continue;
        int width = item->minimumSize().width();
        if (QWidget *widget = item->widget()) {
            for (auto it = ours.cbegin(); it != ours.cend(); ++it) {
                // The full width replaces the current one even for a button already shortened. The
                // sum thus doesn't depend on the last result, and texts return once there is room.
                if (m_toolBar->widgetForAction(it.key()) == widget)
                    width = it->full;
            }
        }
        need += width;
        ++items;
    }
    const QMargins margins = layout->contentsMargins();
    // Spacing lies between items: 4 items at 6 pixels add 18, and an empty toolbar adds 0 rather
    // than a negative amount.
    need += std::max(0, items - 1) * layout->spacing() + margins.left() + margins.right();
    if (m_toolBar->isMovable())
        need += m_toolBar->style()->pixelMetric(QStyle::PM_ToolBarHandleExtent, nullptr, m_toolBar);
    const int room = m_toolBar->width();

    bool changed = false;
    for (const QPointer<QAction> &action : std::as_const(m_actions)) {
        if (!action)
            continue;
        auto *button = qobject_cast<QToolButton *>(m_toolBar->widgetForAction(action));
        if (!button)
            continue;
        bool shorten = false;
        if (const auto found = ours.constFind(action); found != ours.constEnd() && need > room) {
            shorten = true;
            // With 500 needed and 420 available, a button of 120 that shrinks to 30 brings the
            // need to 410, so the next one keeps its text.
            need -= found->full - found->iconOnly;
        }
        const Qt::ToolButtonStyle style = shorten ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon;
        changed |= button->toolButtonStyle() != style;
        button->setToolButtonStyle(style);
        // Without its text on screen the button names itself in its tooltip.
        const QString given = m_tooltips.value(action);
        // Text "Export" with the tooltip "Save as CSV" gives "Export — Save as CSV" while
        // shortened; a tooltip equal to the text isn't doubled.
        const QString tip = shorten && given != action->text() && !given.isEmpty()
            ? action->text() + QStringLiteral(" \u2014 ") + given
            : (given.isEmpty() ? action->text() : given);
        if (action->toolTip() != tip)
            action->setToolTip(tip);
    }
    // The toolbar decides what it hides in its own layout pass, which a change made while
    // it handles a resize does not always bring about again: ask for one once this is done.
    if (changed) {
        // Queued, so it runs after the current event is handled; with `this` as context, the call
        // is dropped if this object is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Looked up again, as the layout may have changed by the time the queued call
                // runs.
                if (QLayout *laid = m_toolBar->layout()) {
                    laid->invalidate();
                    laid->activate();
                }
            },
            Qt::QueuedConnection);
    }
}

QList<QAction *> ToolbarFit::shortened() const
{
    QList<QAction *> result;
    for (const QPointer<QAction> &action : m_actions) {
        if (!action)
            continue;
        // Read from the buttons' actual style, so there is no separate list to keep in step with
        // refit; the order is that of shortenFirst.
        if (auto *button = qobject_cast<QToolButton *>(m_toolBar->widgetForAction(action));
            button && button->toolButtonStyle() == Qt::ToolButtonIconOnly)
            result.append(action);
    }
    return result;
}

bool ToolbarFit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_toolBar) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::LayoutRequest:
        case QEvent::ActionChanged:
        case QEvent::ActionAdded:
        case QEvent::ActionRemoved:
        case QEvent::Show:
            refit();
            break;
        default:
            break;
        }
    }
    // The base class returns false, so the toolbar still handles the event itself after refit has
    // run.
    return QObject::eventFilter(watched, event);
}
