/*
 * Carries a backup between a path and memory: reading hands the size limit and the check of the
 * first bytes to the reader, then turns its status into bytes, a message or neither; writing turns
 * the outcome of the save into an optional message.
 */
#include "data/BackupFileDocument.h"

#include "core/CalendarDates.h"
#include "core/CappedRead.h"
#include "core/DecimalInput.h"
#include "core/OwnerOnlyFile.h"
#include "data/BackupCoding.h"
#include "localization/FileFailureText.h"
#include "localization/L10n.h"

QString BackupFileDocument::defaultFilename(const QDateTime &date)
{
    return QStringLiteral("tillwise-backup-") + isoDateStamp(date, CalendarDates::current());
}

BackupFileDocument BackupFileDocument::read(const QString &path)
{
    constexpr qint64 megabyte = 1024 * 1024;
    OutsideFileRead file = OutsideFileRead::of(path, BackupCoding::maximumBytes, &BackupCoding::mayBeginABackup);
    switch (file.status) {
    case OutsideFileRead::Status::read:
        return BackupFileDocument{std::move(file.bytes), std::nullopt};
    case OutsideFileRead::Status::notARegularFile:
        return BackupFileDocument{{}, L10n::backup_import_not_a_file()};
    case OutsideFileRead::Status::tooLarge:
        // The division drops any part of a megabyte, so the message gives a whole number.
        return BackupFileDocument{{}, L10n::backup_import_too_large(BackupCoding::maximumBytes / megabyte)};
    case OutsideFileRead::Status::cannotOpen:
    // Neither bytes nor a message: the restore then refuses the empty data itself.
    case OutsideFileRead::Status::refusedByItsStart:
        break;
    }
    return {};
}

std::optional<QString> BackupFileDocument::write(const QString &path) const
{
    return failureText(OwnerOnlyFile::save(path, data), path);
}
