#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;

// The rest of an open device, or none when it holds more than `cap` bytes. The buffer is
// sized by what the device says it holds, not by the cap, so a small file costs no cap's
// worth of heap; one that grows while it is read is still refused past the cap. Any
// thread; the device is the caller's.
std::optional<QByteArray> readCapped(QIODevice &device, qint64 cap);

// A file chosen from outside, read whole the one way every road reads one: opened without
// waiting (a pipe with no writer would block the open), then the open file itself asked
// what it is, so that nothing can be swapped in between; only a regular file (a link is
// followed) of at most `cap` bytes is read. `startAccepted`, when given, sees the first
// `startBytes` (fewer in a shorter file) before the rest is read: false refuses the file
// there. Any thread.
struct OutsideFileRead
{
    enum class Status { read, cannotOpen, notARegularFile, tooLarge, refusedByItsStart };
    Status status = Status::cannotOpen;
    QByteArray bytes {};

    static constexpr qint64 startBytes = 64 * 1024;
    static OutsideFileRead of(const QString &path, qint64 cap,
                              const std::function<bool(QByteArrayView)> &startAccepted = {});
};
