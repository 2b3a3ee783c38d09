#pragma once

#include <QDBusContext>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class MacRootView;

// The program as the desktop knows it: the id of its desktop entry, which is also its name
// on the session bus for the default ledger (another ledger's folder gives a name of its
// own), its icon, and what a start asks of the window: statement files to import and the
// entry's actions. A start hands them, or for a plain start only a raise, to a window of
// this user on the same ledger that runs already, through org.freedesktop.Application
// (Open, ActivateAction, Activate) on the session bus; the window serves that interface
// while it holds the name, and refuses a call from another user or one whose platform
// data names another ledger's folder. GUI thread.
class DesktopEntryService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    static constexpr const char *applicationId = "net.quenmoor.tillwise";
    static constexpr const char *objectPath = "/net/quenmoor/tillwise";
    // "-desktopAction <name>": the desktop entry's actions.
    static constexpr const char *actionArgument = "-desktopAction";
    static constexpr const char *addExpenseAction = "add-expense";
    static constexpr const char *balanceAction = "balance";
    // The platform-data key of a hand-over that names the ledger's folder.
    static constexpr const char *ledgerKey = "tillwise-ledger";
    // At most this many files go over in one call; more go in further calls.
    static constexpr qsizetype filesPerCall = 1000;

    // The ledger folder a start opens (dataDirectory()), absolute and with links resolved
    // where it exists.
    static QString ledgerFolder();
    // The bus name of the window of that ledger: applicationId for the platform's own
    // data folder, else applicationId with a part drawn from the folder's path.
    static QString serviceName(const QString &folder);
    // Whether the start's arguments ask for nothing but a window: no file, no action,
    // no option of a development start.
    static bool isPlainStart(const QStringList &arguments);

    // The window icon: the desktop entry's, drawn at every size it is installed in.
    static QIcon icon();

    // Hands the files (absolute paths) and the action (empty: none) to the window that
    // serves the ledger's name; with neither, asks it to come to the front. False without
    // a session bus, without such a window, or when it refused or did not answer within a
    // few seconds: the caller then opens its own window.
    static bool handOver(const QStringList &files, const QString &action, const QString &folder = ledgerFolder());

    // Serves the window of `root` under the ledger's name; serves nothing without a root
    // (the failure screen), without a session bus, or when another process holds the name.
    explicit DesktopEntryService(MacRootView *root, const QString &folder = ledgerFolder(), QObject *parent = nullptr);
    ~DesktopEntryService() override;
    bool isServing() const { return m_serving; }

    // Raises the window of `root` (none: nothing), brings the files into it one after the
    // other, each as if dropped on it, and runs the action (add-expense: the
    // new-transaction sheet; balance: the journal) once the ledger is open.
    static void deliver(MacRootView *root, const QStringList &files, const QString &action);

public Q_SLOTS:
    Q_SCRIPTABLE void Activate(const QVariantMap &platformData);
    Q_SCRIPTABLE void Open(const QStringList &uris, const QVariantMap &platformData);
    Q_SCRIPTABLE void ActivateAction(const QString &name, const QVariantList &parameter,
                                     const QVariantMap &platformData);

private:
    // False (with an error reply sent) for a caller of another user or of another ledger.
    bool callerMayDeliver(const QVariantMap &platformData);

    QPointer<MacRootView> m_root;
    QString m_folder;
    QString m_service;
    bool m_serving = false;
};
