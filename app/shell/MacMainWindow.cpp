/*
 * Builds a main window around the ledger, or around the failure screen if there is no container,
 * and keeps track of keyboard focus when sheets come and go. An application-wide event filter
 * notes the focused widget as a sheet appears and, once one hides, schedules takeBackFocus() for
 * the next turn of the event loop. Activation is reported to the command centre, whose last active
 * window also decides where a new window is placed.
 */
#include "shell/MacMainWindow.h"

#include "shell/CommandCenter.h"
#include "shell/ContainerFailureView.h"
#include "shell/MacRootView.h"
#include "shell/MacWindowFrame.h"
#include "shell/MenuCommands.h"
#include "shell/TillwiseApp.h"

#include "persistence/ModelContainer.h"
#include "scope/MacScope.h"
#include "widgets/SymbolIcons.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The window over a store that cannot be changed: why, above the ledger, for as long as
// the window is open.
QWidget *withReadOnlyNotice(QWidget *root, const QString &reason, QWidget *parent)
{
    auto *frame = new QWidget(parent);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *notice = new QWidget(frame);
    notice->setObjectName(QStringLiteral("readOnlyNotice"));
    // Without this a plain child widget doesn't paint its palette's window colour, and the tint
    // set below would not show.
    notice->setAutoFillBackground(true);
    QPalette tinted = notice->palette();
    tinted.setColor(QPalette::Window, QColor(255, 149, 0, 40));
    notice->setPalette(tinted);
    auto *row = new QHBoxLayout(notice);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(10);
    auto *icon = new QLabel(notice);
    icon->setPixmap(SymbolIcons::tinted(u"exclamationmark.triangle.fill", 16, QColor(255, 149, 0)));
    auto *text = new QLabel(reason, notice);
    text->setObjectName(QStringLiteral("readOnlyNoticeText"));
    // The reason may contain a path, which must not be read as markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    layout->addWidget(notice);
    root->setParent(frame);
    // The stretch gives all spare height to the ledger; the notice takes only what its text needs.
    layout->addWidget(root, 1);
    return frame;
}

// The main window a new one is cascaded from: the one in use last, else any open one.
const QWidget *openMainWindow(const QWidget *except)
{
    const QWidget *found = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        // The window under construction is passed as the exception, so it is never its own model.
        // The cast leaves out dialogs and other top-level widgets.
        if (top == except || !top->isVisible() || !qobject_cast<MacMainWindow *>(top))
            continue;
        if (top == CommandCenter::instance().lastActiveWindow())
            return top;
        // Only a fallback: the loop goes on, because the last active window may come later in the
        // list. Null is returned when no other main window is visible.
        found = top;
    }
    return found;
}

} // namespace

MacMainWindow::MacMainWindow(TillwiseApp &app, QWidget *parent)
    : QMainWindow(parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("mainWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Installed before the container is checked, so the failure window has its menus too. The
    // actions hold the application by reference, so it must outlive the window.
    MenuCommands::install(this, {[&app] { app.openWindow(); }, [&app] { app.showSettings(); },
                                 [&app] { app.quit(); }});

    if (!app.container()) {
        setCentralWidget(new ContainerFailureView(app.containerError(), this));
        setMinimumSize(520, 320);
        resize(720, 480);
        // From here on m_root stays null, and the event filter is not installed, so the focus
        // handling below never starts for a failure window.
        return;
    }

    m_root = new MacRootView(app.container(), app.settings(), app.arguments(), this);
    m_root->setStoreServices(app.services().contributions, app.services().reviewGate);
    m_root->setLedgerReadAhead(app.takeLedgerReadAhead());
    m_root->setAccountSession(app.services().account);
    if (const std::optional<StoreError::Cause> readOnly = app.container()->readOnlyCause()) {
        const StoreError why(StoreError::Kind::saveNotAllowed, *readOnly, QString(), app.container()->storePath());
        setCentralWidget(withReadOnlyNotice(m_root, why.localizedReason(), this));
    } else {
        setCentralWidget(m_root);
    }
    m_root->installToolBar(addToolBar(QString()));
    // The menu's next month stops where the toolbar's button does.
    if (QAction *next = findChild<QAction *>(QStringLiteral("action.nextMonth"))) {
        MacScope &scope = m_root->scope();
        const auto follow = [next, &scope] { next->setEnabled(!scope.showsCurrentMonth()); };
        connect(&scope, &MacScope::monthChanged, next, follow);
        // The signal reports later changes only; this call sets the state for the month shown at
        // the start. The action is the connection's context, so the link ends with it.
        follow();
    }
    setUnifiedTitleAndToolBarOnMac(true);
    setMinimumSize(1100, 700);
    const auto retitle = [this] { setWindowTitle(m_root->windowTitleText()); };
    connect(m_root, &MacRootView::titleChanged, this, retitle);
    retitle();
    MacWindowFrame::attach(this, app.settings(), app.arguments(), openMainWindow(this));
    // Sheets are made all over the window (sections, inspector, shell): their closing is
    // seen application-wide.
    qApp->installEventFilter(this);
    // Each main window counts as a launch.
    QTimer::singleShot(0, this, [&app] { app.services().analytics->trackAppOpen(); });
}

void MacMainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The event comes on losing activation as well. Testing for the active window keeps this one
    // recorded as the last used while nothing else replaces it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        CommandCenter::instance().setLastActiveWindow(this);
}

bool MacMainWindow::isSheetOfMine(QObject *object) const
{
    // A cheap way out first, as the application-wide filter passes through here for objects that
    // aren't widgets too.
    if (!object->isWidgetType())
        return false;
    auto *dialog = qobject_cast<QDialog *>(object);
    // The parent may sit anywhere inside this window. A dialog opened from another dialog doesn't
    // count, because its parent's window is that dialog.
    return dialog && dialog->isWindow() && dialog->parentWidget() && dialog->parentWidget()->window() == this;
}

bool MacMainWindow::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide) && isSheetOfMine(watched)) {
        if (type == QEvent::Show) {
            // Recorded only while the focus is still in this window. A sheet that appears when the
            // focus is elsewhere leaves the earlier widget remembered.
            if (QWidget *focused = QApplication::focusWidget(); focused && focused->window() == this)
                m_focusBeforeSheet = focused;
        } else {
            // After the dialog has gone, and after whatever its closing opens next.
            QTimer::singleShot(0, this, &MacMainWindow::takeBackFocus);
        }
    }
    // The filter only watches: it never swallows an event itself, so sheets get their Show and
    // Hide as usual.
    return QMainWindow::eventFilter(watched, event);
}

void MacMainWindow::takeBackFocus()
{
    // The call was queued, so the window may have been hidden or closed in the meantime.
    if (!isVisible())
        return;
    // A sheet still open (a question that follows a pick) keeps the keyboard.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && isSheetOfMine(top))
            return;
    }
    // Has to come before setFocus(), which gives a widget the keyboard only within the active
    // window.
    activateWindow();
    // The guarded pointer is null if the widget was deleted while the sheet was open, for example
    // with the row it belonged to. The window's own focus widget is tried next and needs the same
    // checks, then the root view, then the window.
    QWidget *target = m_focusBeforeSheet.data();
    if (!target || target->window() != this || !target->isVisible() || !target->isEnabled())
        target = focusWidget();
    if (target && target->window() == this && target->isVisible() && target->isEnabled())
        target->setFocus(Qt::ActiveWindowFocusReason);
    else if (m_root)
        m_root->setFocus(Qt::ActiveWindowFocusReason);
    else
        setFocus(Qt::ActiveWindowFocusReason);
}
