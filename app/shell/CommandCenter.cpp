/*
 * Relays commands from whoever posts them to the root views: each request resolves its widget to a
 * top-level window and emits one signal carrying that window. It also keeps the list of windows
 * with an export under way, which setExporting() changes and isExporting() reads.
 */
#include "shell/CommandCenter.h"

#include <QCoreApplication>
#include <QThread>

CommandCenter &CommandCenter::instance()
{
    // Never deleted, so no destructor runs at exit after the application object has gone.
    static CommandCenter *center = new CommandCenter;
    return *center;
}

void CommandCenter::assertThread() const
{
    Q_ASSERT_X(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread(),
               "CommandCenter", "used off the GUI thread");
}

QWidget *CommandCenter::target(QWidget *window) const
{
    assertThread();
    // A child widget will do, as it is resolved to its top-level window. The fallback is null once
    // the last active window has been destroyed.
    return window ? window->window() : m_lastActive.data();
}

void CommandCenter::setLastActiveWindow(QWidget *window)
{
    m_lastActive = window ? window->window() : nullptr;
}

void CommandCenter::requestQuickEntry(QWidget *window) { Q_EMIT quickEntryRequested(target(window)); }
void CommandCenter::requestImport(QWidget *window) { Q_EMIT importRequested(target(window)); }
void CommandCenter::requestExport(QWidget *window, const QVariant &kind) { Q_EMIT exportRequested(target(window), kind); }
void CommandCenter::requestErase(QWidget *window) { Q_EMIT eraseRequested(target(window)); }
void CommandCenter::stepMonth(QWidget *window, const QVariant &step) { Q_EMIT stepMonthRequested(target(window), step); }
void CommandCenter::showCurrentMonth(QWidget *window) { Q_EMIT currentMonthRequested(target(window)); }
void CommandCenter::requestSection(QWidget *window, const QVariant &section)
{
    Q_EMIT sectionRequested(target(window), section);
}

bool CommandCenter::isExporting(QWidget *window) const
{
    assertThread();
    // A null window gives false here; there is no fallback to the last active one.
    return window && m_exporting.contains(window->window());
}

void CommandCenter::setExporting(QWidget *window, bool exporting)
{
    assertThread();
    if (!window)
        return;
    window = window->window();
    // Windows closed meanwhile leave empty pointers.
    m_exporting.removeAll(QPointer<QWidget>());
    // Setting the same state twice emits nothing and keeps a window from being listed twice.
    if (exporting == m_exporting.contains(window))
        return;
    if (exporting)
        m_exporting.append(window);
    else
        m_exporting.removeAll(window);
    Q_EMIT exportingChanged(window, exporting);
}
