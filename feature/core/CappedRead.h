#pragma once

#include <QByteArray>

#include <optional>

class QIODevice;

// The rest of an open device, or none when it holds more than `cap` bytes. The buffer is
// sized by what the device says it holds, not by the cap, so a small file costs no cap's
// worth of heap; one that grows while it is read is still refused past the cap. Any
// thread; the device is the caller's.
std::optional<QByteArray> readCapped(QIODevice &device, qint64 cap);
