#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class MacRootView;

// The program as the desktop knows it: the id of its desktop entry, which is also its name
// on the session bus, its icon, and what a start asks of the window: statement files to
// import and the entry's actions. A start with files or an action hands them to a window of
// this user that runs already, through org.freedesktop.Application (Open, ActivateAction)
// on the session bus; the window serves that interface while it holds the name. GUI thread.
class DesktopEntryService : public QObject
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

    // The window icon: the desktop entry's, drawn at every size it is installed in.
    static QIcon icon();

    // Hands the files (absolute paths) and the action (empty: none) to the window that
    // serves the program's name. False without a session bus, without such a window, or
    // when it did not answer within a few seconds: the caller then opens its own window.
    static bool handOver(const QStringList &files, const QString &action);

    // Serves the window of `root` under the program's name; serves nothing without a root
    // (the failure screen), without a session bus, or when another process holds the name.
    explicit DesktopEntryService(MacRootView *root, QObject *parent = nullptr);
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
    QPointer<MacRootView> m_root;
    bool m_serving = false;
};
