#include "shell/TillwiseApp.h"

#include "assistant/SpendingAnswerModel.h"
#include "core/SettingsStore.h"
#include "model/ModelContainerFactory.h"
#include "persistence/ModelContainer.h"
#include "platform/LanguageModel.h"
#include "scope/LaunchArguments.h"
#include "shell/DesktopEntryService.h"
#include "shell/MacMainWindow.h"
#include "shell/MacSettingsDialog.h"
#include "system/CloudSettingsService.h"

#include <QApplication>
#include <QThread>

TillwiseApp::TillwiseApp(SettingsStore &settings, const QStringList &arguments, ShellServices services, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_arguments(arguments)
    , m_services(std::move(services))
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "TillwiseApp", "used off the GUI thread");
    // The container first: the ledger is read in the pool while the rest of the program
    // and the window are made, and the window's store takes it (when nothing changed).
    auto demo = ModelContainerFactory::makeDemoContainerIfRequested(arguments);
    if (!demo) {
        m_containerError = demo.error().localizedDescription();
    } else if (demo.value()) {
        m_container = *demo.value();
    } else {
        auto shared = ModelContainerFactory::makeSharedContainer();
        if (shared)
            m_container = shared.value();
        else
            m_containerError = shared.error().localizedDescription();
    }
    if (m_container)
        m_ledgerReadAhead = TransactionStore::readAhead(*m_container);
    // The desktop matches the windows to the program's entry and shows its icon on them.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(DesktopEntryService::applicationId));
    QApplication::setWindowIcon(DesktopEntryService::icon());
    m_services.completeWith(settings);
    // Strictly in this order.
    m_services.crashReporting->observeConsentChanges();
    m_services.crashReporting->start();
    m_services.analytics->configure();
    // Before any view or import asks for it: Ask AI's "On this computer" answers from the
    // ledger's figures with our own on-device model.
    LanguageModel::registerSystem(std::make_shared<SpendingAnswerModel>());
    if (!LaunchArguments::isScreenshotDemo(arguments))
        m_services.createBackendClient();

    // Reported once the crash reporter runs.
    if (!m_container)
        m_services.crashReporting->capture(m_containerError, {{QStringLiteral("phase"), QStringLiteral("model_container_init")}});
    // With its switch on, the settings sync runs from the start: what another machine
    // wrote while this one was off is pulled now, not when the settings window opens.
    if (settings.boolValue(QLatin1String(CloudSettingsService::enabledKey)))
        m_services.startSettingsSync(settings);
}

TillwiseApp::~TillwiseApp()
{
    delete m_settingsDialog.data();
    m_ledgerReadAhead.reset();
}

MacMainWindow *TillwiseApp::openWindow()
{
    auto *window = new MacMainWindow(*this);
    window->show();
    return window;
}

void TillwiseApp::showSettings()
{
    if (!m_settingsDialog)
        m_settingsDialog = new MacSettingsDialog(m_settings, m_services);
    m_settingsDialog->show();
    m_settingsDialog->raise();
    m_settingsDialog->activateWindow();
}

void TillwiseApp::quit()
{
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}
