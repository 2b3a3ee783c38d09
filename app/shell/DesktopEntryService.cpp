#include "shell/DesktopEntryService.h"

#include "shell/CommandCenter.h"
#include "shell/MacRootView.h"
#include "shell/MacSection.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSize>
#include <QThread>
#include <QUrl>

#include <functional>

namespace {

const QString applicationInterface = QStringLiteral("org.freedesktop.Application");
// Long enough for a busy window, short enough that a hung one does not keep the start waiting.
constexpr int answerTimeoutMs = 5000;

// Runs `work` once the window's ledger is open (at once when it is).
void whenLedgerOpen(MacRootView *root, std::function<void()> work)
{
    if (root->store()) {
        work();
        return;
    }
    auto *connection = new QMetaObject::Connection;
    *connection = QObject::connect(root, &MacRootView::storeReady, root, [connection, work = std::move(work)] {
        QObject::disconnect(*connection);
        delete connection;
        work();
    });
}

} // namespace

QIcon DesktopEntryService::icon()
{
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/hicolor/%1x%1/apps/net.quenmoor.tillwise.png").arg(size), QSize(size, size));
    return icon;
}

bool DesktopEntryService::handOver(const QStringList &files, const QString &action)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QString::fromLatin1(applicationId);
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(service))
        return false;
    const QString path = QString::fromLatin1(objectPath);
    if (!files.isEmpty()) {
        QStringList uris;
        for (const QString &file : files)
            uris.append(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded));
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, applicationInterface, QStringLiteral("Open"));
        call << uris << QVariantMap();
        if (bus.call(call, QDBus::Block, answerTimeoutMs).type() != QDBusMessage::ReplyMessage)
            return false;
    }
    if (!action.isEmpty()) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(service, path, applicationInterface, QStringLiteral("ActivateAction"));
        call << action << QVariantList() << QVariantMap();
        if (bus.call(call, QDBus::Block, answerTimeoutMs).type() != QDBusMessage::ReplyMessage)
            return false;
    }
    return true;
}

DesktopEntryService::DesktopEntryService(MacRootView *root, QObject *parent)
    : QObject(parent)
    , m_root(root)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!root || !bus.isConnected())
        return;
    // The object first, so that a caller that sees the name finds the interface.
    if (!bus.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportScriptableSlots))
        return;
    m_serving = bus.registerService(QString::fromLatin1(applicationId));
    if (!m_serving)
        bus.unregisterObject(QString::fromLatin1(objectPath));
}

DesktopEntryService::~DesktopEntryService()
{
    if (!m_serving)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(QString::fromLatin1(applicationId));
    bus.unregisterObject(QString::fromLatin1(objectPath));
}

void DesktopEntryService::deliver(MacRootView *root, const QStringList &files, const QString &action)
{
    if (!root)
        return;
    Q_ASSERT(QThread::currentThread() == root->thread());
    QWidget *window = root->window();
    window->show();
    window->raise();
    window->activateWindow();
    if (!files.isEmpty())
        root->importFiles(files);
    if (action == QLatin1String(addExpenseAction))
        whenLedgerOpen(root, [window] { CommandCenter::instance().requestQuickEntry(window); });
    else if (action == QLatin1String(balanceAction))
        whenLedgerOpen(root, [root] { root->setSection(MacSection::journal); });
}

void DesktopEntryService::Activate(const QVariantMap &)
{
    if (m_root)
        deliver(m_root, {}, {});
}

void DesktopEntryService::Open(const QStringList &uris, const QVariantMap &)
{
    QStringList files;
    for (const QString &uri : uris) {
        const QUrl url(uri);
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    }
    if (m_root)
        deliver(m_root, files, {});
}

void DesktopEntryService::ActivateAction(const QString &name, const QVariantList &, const QVariantMap &)
{
    if (m_root)
        deliver(m_root, {}, name);
}
