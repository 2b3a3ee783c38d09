#include "core/CappedRead.h"

#include <QIODevice>

#include <algorithm>

std::optional<QByteArray> readCapped(QIODevice &device, qint64 cap)
{
    // One byte beyond what is expected: a file that grew shows it at once.
    const qint64 expected = std::clamp<qint64>(device.size() - device.pos(), 0, cap);
    QByteArray bytes = device.read(expected + 1);
    while (bytes.size() <= cap) {
        const QByteArray more = device.read(std::min<qint64>(cap + 1 - bytes.size(), 1 << 20));
        if (more.isEmpty())
            break;
        bytes += more;
    }
    if (bytes.size() > cap)
        return std::nullopt;
    return bytes;
}
