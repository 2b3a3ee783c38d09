#include "data/BackupFileDocument.h"

#include "core/CalendarDates.h"
#include "core/CappedRead.h"
#include "core/DecimalInput.h"
#include "core/OwnerOnlyFile.h"
#include "data/BackupCoding.h"
#include "localization/L10n.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString BackupFileDocument::defaultFilename(const QDateTime &date)
{
    return QStringLiteral("tillwise-backup-") + isoDateStamp(date, CalendarDates::current());
}

BackupFileDocument BackupFileDocument::read(const QString &path)
{
    constexpr qint64 megabyte = 1024 * 1024;
    const auto tooLarge = [] {
        return BackupFileDocument{{}, L10n::backup_import_too_large(BackupCoding::maximumBytes / megabyte)};
    };
    // Opened without waiting (a pipe with no writer would block the open), then asked
    // what it is: the open file itself, so that nothing can be swapped in between.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat status{};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return BackupFileDocument{{}, L10n::backup_import_not_a_file()};
    }
    if (status.st_size > BackupCoding::maximumBytes) {
        ::close(fd);
        return tooLarge();
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    // Never more than the limit, though the file grew meanwhile.
    std::optional<QByteArray> bytes = readCapped(file, BackupCoding::maximumBytes);
    if (!bytes)
        return tooLarge();
    return BackupFileDocument{*std::move(bytes), std::nullopt};
}

std::optional<QString> BackupFileDocument::write(const QString &path) const
{
    return OwnerOnlyFile::write(path, data);
}
