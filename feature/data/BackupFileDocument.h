#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The bytes of a backup file between the service and the file chosen by the user; neither
// direction looks at the content (the restore checks it). Any thread.
struct BackupFileDocument
{
    QByteArray data;
    // Why the file was refused before its content was looked at, in the user's language.
    std::optional<QString> failure {};

    // "tillwise-backup-2025-03-07": the day of `date` in the process's time zone; no
    // extension (the save dialog adds ".json").
    static QString defaultFilename(const QDateTime &date);
    // Reads the file once. Only a regular file (a link is followed) within the size of
    // any backup (BackupCoding::maximumBytes) is read: a device, a pipe or a folder, and
    // a larger file, give a failure at once, without waiting for a writer or reading on.
    // A file that cannot be read gives no data, which the restore refuses as no backup.
    static BackupFileDocument read(const QString &path);
    // The whole file or nothing, readable by the user alone (OwnerOnlyFile): none on
    // success, else why (failureText: a full disk in the user's language).
    std::optional<QString> write(const QString &path) const;
};
