#include "shell/MacMainWindow.h"

#include "shell/CommandCenter.h"
#include "shell/ContainerFailureView.h"
#include "shell/MacRootView.h"
#include "shell/MacWindowFrame.h"
#include "shell/MenuCommands.h"
#include "shell/TillwiseApp.h"

#include <QEvent>
#include <QTimer>
#include <QToolBar>

MacMainWindow::MacMainWindow(TillwiseApp &app, QWidget *parent)
    : QMainWindow(parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("mainWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    MenuCommands::install(this, {[&app] { app.openWindow(); }, [&app] { app.showSettings(); },
                                 [&app] { app.quit(); }});

    if (!app.container()) {
        setCentralWidget(new ContainerFailureView(app.containerError(), this));
        setMinimumSize(520, 320);
        resize(720, 480);
        return;
    }

    m_root = new MacRootView(app.container(), app.settings(), app.arguments(), this);
    setCentralWidget(m_root);
    m_root->installToolBar(addToolBar(QString()));
    setUnifiedTitleAndToolBarOnMac(true);
    setMinimumSize(1100, 700);
    const auto retitle = [this] { setWindowTitle(m_root->windowTitleText()); };
    connect(m_root, &MacRootView::titleChanged, this, retitle);
    retitle();
    MacWindowFrame::attach(this, app.settings(), app.arguments());
    // Each main window counts as a launch.
    QTimer::singleShot(0, this, [&app] { app.services().analytics->trackAppOpen(); });
}

void MacMainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        CommandCenter::instance().setLastActiveWindow(this);
}
