#include "platform/ZipExtractor.h"


#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

PlatformError refused(const QString &name)
{
    return PlatformError{QStringLiteral("The archive holds an entry that cannot be installed: ") + name};
}

PlatformError tooLarge()
{
    return PlatformError{QStringLiteral("The archive holds more files or data than allowed")};
}

PlatformError damaged()
{
    return PlatformError{QStringLiteral("The archive is damaged")};
}

} // namespace

bool ZipExtractor::isSafeEntryName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(u'\\') || name.contains(QChar(0)))
        return false;
    // "C:..." names a drive elsewhere.
    if (name.size() >= 2 && name[1] == u':')
        return false;
    for (QStringView part : QStringView(name).split(u'/')) {
        if (part == u"..")
            return false;
    }
    return true;
}

PlatformResult<void> ZipExtractor::extract(const QString &archive, const QString &targetDirectory,
                                           const Limits &limits)
{
    const QString root = QDir(targetDirectory).canonicalPath();
    if (root.isEmpty())
        return PlatformError{QStringLiteral("The archive is damaged")};
    QuaZip zip(archive);
    if (!zip.open(QuaZip::mdUnzip))
        return damaged();

    int entries = 0;
    qint64 bytesRead = 0;
    char buffer[64 * 1024];
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        if (++entries > limits.maximumEntries)
            return tooLarge();
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            return damaged();
        const QString name = info.name;
        if (!isSafeEntryName(name) || info.isSymbolicLink())
            return refused(name);
        const QString path = QDir::cleanPath(root + u'/' + name);
        if (!path.startsWith(root + u'/'))
            return refused(name);

        if (name.endsWith(u'/')) {
            if (!QDir().mkpath(path))
                return damaged();
            continue;
        }
        if (!QDir().mkpath(QFileInfo(path).path()))
            return damaged();
        // A parent that is a link made by nobody here would still lead out: check again.
        if (!QFileInfo(QFileInfo(path).path()).canonicalFilePath().startsWith(root))
            return refused(name);

        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::ReadOnly))
            return damaged();
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            entry.close();
            return damaged();
        }
        // Count what is actually inflated, never what the archive claims.
        for (;;) {
            const qint64 n = entry.read(buffer, sizeof buffer);
            if (n < 0) {
                entry.close();
                return damaged();
            }
            if (n == 0)
                break;
            bytesRead += n;
            if (bytesRead > limits.maximumBytes) {
                entry.close();
                return tooLarge();
            }
            if (out.write(buffer, n) != n) {
                entry.close();
                return damaged();
            }
        }
        out.close();
        // The CRC is compared when the entry is closed.
        entry.close();
        if (entry.getZipError() != UNZ_OK)
            return damaged();
    }
    if (zip.getZipError() != UNZ_OK)
        return damaged();
    zip.close();
    return {};
}
