#pragma once

#include <QObject>
#include <QThread>

// Objects that live on the GUI thread (stores, settings holders, model contexts) are
// used only on the thread they belong to; each public entry asserts it with this one
// check (debug builds). `who` names the class in the failure message.
inline void assertOwnThread(const QObject *object, const char *who)
{
    Q_ASSERT_X(QThread::currentThread() == object->thread(), who, "used off its own thread");
    Q_UNUSED(object);
    Q_UNUSED(who);
}
