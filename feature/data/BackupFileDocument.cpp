#include "data/BackupFileDocument.h"

#include "core/CalendarDates.h"
#include "core/DecimalInput.h"
#include "core/OwnerOnlyFile.h"
#include "data/BackupCoding.h"

#include <QFile>

QString BackupFileDocument::defaultFilename(const QDateTime &date)
{
    return QStringLiteral("tillwise-backup-") + isoDateStamp(date, CalendarDates::current());
}

BackupFileDocument BackupFileDocument::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > BackupCoding::maximumBytes)
        return {};
    QByteArray bytes = file.readAll();
    // A file that grew meanwhile.
    if (bytes.size() > BackupCoding::maximumBytes)
        return {};
    return BackupFileDocument{std::move(bytes)};
}

std::optional<QString> BackupFileDocument::write(const QString &path) const
{
    return OwnerOnlyFile::write(path, data);
}
