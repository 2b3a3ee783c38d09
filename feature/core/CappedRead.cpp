/*
 * Reads a device or an outside file into memory, taking in at most one byte more than the cap.
 * OutsideFileRead::of() checks the open descriptor first, shows the opening block to the caller's
 * test and leaves the remainder to readCapped(); the cap covers both parts together.
 */
#include "core/CappedRead.h"

#include <QFile>
#include <QIODevice>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<QByteArray> readCapped(QIODevice &device, qint64 cap)
{
    // One byte beyond what is expected: a file that grew shows it at once.
    const qint64 expected = std::clamp<qint64>(device.size() - device.pos(), 0, cap);
    QByteArray bytes = device.read(expected + 1);
    while (bytes.size() <= cap) {
        // The byte past the cap is what proves the file too large: with cap 10 and 10 bytes held,
        // one more is asked for, and getting it ends the loop at 11.
        const QByteArray more = device.read(std::min<qint64>(cap + 1 - bytes.size(), 1 << 20));
        if (more.isEmpty())
            break;
        bytes += more;
    }
    if (bytes.size() > cap)
        return std::nullopt;
    return bytes;
}

OutsideFileRead OutsideFileRead::of(const QString &path, qint64 cap, const std::function<bool(QByteArrayView)> &startAccepted)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {Status::cannotOpen};
    struct stat status{};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return {Status::notARegularFile};
    }
    if (status.st_size > cap) {
        ::close(fd);
        return {Status::tooLarge};
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {Status::cannotOpen};
    }
    QByteArray start;
    // From here the QFile owns fd and closes it on every return; the paths above close it by hand.
    if (startAccepted) {
        start = file.read(std::min(startBytes, cap + 1));
        if (start.size() > cap)
            return {Status::tooLarge};
        if (!startAccepted(start))
            return {Status::refusedByItsStart};
    }
    std::optional<QByteArray> rest = readCapped(file, cap - start.size());
    if (!rest)
        return {Status::tooLarge};
    // A failed read ends readCapped() just as the end of the file does; this check tells the two
    // apart.
    if (file.error() != QFileDevice::NoError)
        return {Status::cannotOpen};
    if (start.isEmpty())
        return {Status::read, *std::move(rest)};
    return {Status::read, start + *rest};
}
