/*
 * Lets a new start pass its request to a running window over the session bus. On the sending side
 * handOver() looks for the ledger's bus name and makes blocking calls to it; on the receiving side
 * the constructor claims that name, and the three slots check the caller before deliver() raises
 * the window and passes on files or an action. Both sides must derive the name from the same
 * folder text, so ledgerFolder() and serviceName() bring paths to one form.
 */
#include "shell/DesktopEntryService.h"

#include "core/DataDirectory.h"
#include "shell/CommandCenter.h"
#include "shell/MacRootView.h"
#include "shell/MacSection.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSize>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <functional>

#include <unistd.h>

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
    // The handle is on the heap because the lambda needs it to disconnect itself, yet it is only
    // known once connect() has returned. Disconnecting first makes the work run once, even if
    // storeReady comes again.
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
    // The size fills both places of the pattern, so 48 gives the folder 48x48.
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/hicolor/%1x%1/apps/net.quenmoor.tillwise.png").arg(size), QSize(size, size));
    return icon;
}

QString DesktopEntryService::ledgerFolder()
{
    const QFileInfo folder(dataDirectory());
    // The canonical path is empty for a folder that does not exist yet, hence the cleaned absolute
    // path as the second choice.
    const QString canonical = folder.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(folder.absoluteFilePath()) : canonical;
}

QString DesktopEntryService::serviceName(const QString &folder)
{
    const QString id = QString::fromLatin1(applicationId);
    const QFileInfo standard(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    // Resolved the same way as in ledgerFolder(), because the comparison below is of plain text
    // and a link would otherwise make the standard folder look like another one.
    const QString own = standard.canonicalFilePath().isEmpty() ? QDir::cleanPath(standard.absoluteFilePath())
                                                               : standard.canonicalFilePath();
    if (folder == own)
        return id;
    // A bus name holds only letters, digits and "_" or "-": the folder's digest stands for it.
    const QByteArray digest = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    // The 32 hex digits are half of the SHA-256 digest. The "L" before them is needed because a
    // part of a bus name may not begin with a digit, as a digest can.
    return id + QStringLiteral(".L") + QString::fromLatin1(digest);
}

bool DesktopEntryService::isPlainStart(const QStringList &arguments)
{
    // Qt has taken its own options out already; the program's name is left.
    return arguments.size() <= 1;
}

bool DesktopEntryService::handOver(const QStringList &files, const QString &action, const QString &folder)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = serviceName(folder);
    // Asked before any call, since a message to a name without an owner can make the bus try to
    // start a program for it.
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(service))
        return false;
    const QString path = QString::fromLatin1(objectPath);
    const QVariantMap platformData{{QString::fromLatin1(ledgerKey), folder}};
    const auto call = [&](const QString &method, const QVariantList &arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, applicationInterface, method);
        message.setArguments(arguments);
        // Blocks until the answer comes; an error reply and a timeout both count as false.
        return bus.call(message, QDBus::Block, answerTimeoutMs).type() == QDBusMessage::ReplyMessage;
    };
    // A plain start only brings the window to the front.
    if (files.isEmpty() && action.isEmpty())
        return call(QStringLiteral("Activate"), {platformData});
    // In calls of a bounded size: a bus message has a limit.
    for (qsizetype from = 0; from < files.size(); from += filesPerCall) {
        // With 2500 files the calls carry 1000, 1000 and 500, as mid() stops at the end of the
        // list.
        QStringList uris;
        for (const QString &file : files.mid(from, filesPerCall))
            uris.append(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded));
        if (!call(QStringLiteral("Open"), {uris, platformData}))
            return false;
    }
    if (!action.isEmpty() && !call(QStringLiteral("ActivateAction"), {action, QVariantList(), platformData}))
        return false;
    return true;
}

DesktopEntryService::DesktopEntryService(MacRootView *root, const QString &folder, QObject *parent)
    : QObject(parent)
    , m_root(root)
    , m_folder(folder)
    , m_service(serviceName(folder))
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!root || !bus.isConnected())
        return;
    // The object first, so that a caller that sees the name finds the interface.
    if (!bus.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportScriptableSlots))
        return;
    // Fails when another process owns the name; the object is then withdrawn again, so that
    // nothing is exported without the name.
    m_serving = bus.registerService(m_service);
    if (!m_serving)
        bus.unregisterObject(QString::fromLatin1(objectPath));
}

DesktopEntryService::~DesktopEntryService()
{
    // The session connection is shared by the whole process, so an instance that never took the
    // name must not unregister what another object may have put there.
    if (!m_serving)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(m_service);
    bus.unregisterObject(QString::fromLatin1(objectPath));
}

bool DesktopEntryService::callerMayDeliver(const QVariantMap &platformData)
{
    // A direct call from C++ has no bus message behind it, so there is no sender to ask about.
    if (!calledFromDBus())
        return true;
    // Another user's process on a shared bus hands nothing to this user's ledger.
    const QDBusReply<uint> uid = connection().interface()->serviceUid(message().service());
    // The user id comes from the bus itself, not from the caller's data; a failed lookup is
    // refused like a foreign user.
    if (!uid.isValid() || uid.value() != uint(::getuid())) {
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("not a process of this user"));
        return false;
    }
    // A start for another ledger opens its own window.
    const QVariant ledger = platformData.value(QString::fromLatin1(ledgerKey));
    // The key is this program's own addition, so a desktop launcher that uses only the standard
    // interface leaves it out; a call without it is accepted.
    if (ledger.isValid() && ledger.toString() != m_folder) {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("this window shows another ledger"));
        return false;
    }
    return true;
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
    // Files go to the root view at once, whereas the actions below wait until the ledger is open.
    if (!files.isEmpty())
        root->importFiles(files);
    // A name that matches neither action leaves the window merely raised. The request names the
    // window, so it does not depend on which one was active last.
    if (action == QLatin1String(addExpenseAction))
        whenLedgerOpen(root, [window] { CommandCenter::instance().requestQuickEntry(window); });
    else if (action == QLatin1String(balanceAction))
        whenLedgerOpen(root, [root] { root->setSection(MacSection::journal); });
}

void DesktopEntryService::Activate(const QVariantMap &platformData)
{
    // The caller is checked first, so a refused one gets its error reply even when the root view
    // has gone; an accepted call without a root does nothing.
    if (callerMayDeliver(platformData) && m_root)
        deliver(m_root, {}, {});
}

void DesktopEntryService::Open(const QStringList &uris, const QVariantMap &platformData)
{
    if (!callerMayDeliver(platformData))
        return;
    QStringList files;
    for (const QString &uri : uris) {
        const QUrl url(uri);
        // Other kinds of URI are skipped. If none is left, the call still raises the window.
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    }
    if (m_root)
        deliver(m_root, files, {});
}

void DesktopEntryService::ActivateAction(const QString &name, const QVariantList &, const QVariantMap &platformData)
{
    // The action's parameter list is ignored, since neither action takes one.
    if (callerMayDeliver(platformData) && m_root)
        deliver(m_root, {}, name);
}
