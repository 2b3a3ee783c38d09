#pragma once

#include "shell/MacRootView.h"
#include "stores/TransactionStore.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QString>
#include <QTextStream>
#include <QThread>

#include <functional>

// What the screenshot tools share: letting the event loop and the pool run, the window's
// store once it is open, and a PNG saved with a line saying so. GUI thread.
namespace shottools {

// Runs the event loop until `until` holds or `milliseconds` have passed.
inline void settle(const std::function<bool()> &until, int milliseconds = 20000)
{
    for (int waited = 0; waited < milliseconds && !until(); waited += 10) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    QCoreApplication::processEvents();
}

// The window opens its store once the event loop runs; null (said on stderr) when it did not.
inline TransactionStore *openedStore(MacRootView *root)
{
    settle([root] { return root->store() != nullptr; });
    if (!root->store())
        QTextStream(stderr) << "no store" << Qt::endl;
    return root->store();
}

inline bool savePng(const QPixmap &shot, const QString &path)
{
    const bool saved = shot.save(path, "PNG");
    QTextStream(stderr) << (saved ? "saved " : "could not save ") << path << Qt::endl;
    return saved;
}

} // namespace shottools
