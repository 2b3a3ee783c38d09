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

    // "tillwise-backup-2025-03-07": the day of `date` in the process's time zone; no
    // extension (the save dialog adds ".json").
    static QString defaultFilename(const QDateTime &date);
    // Reads the file once; empty for a file that cannot be read or is larger than any
    // backup (BackupCoding::maximumBytes), which the restore then refuses as no backup.
    static BackupFileDocument read(const QString &path);
    // The whole file or nothing, readable by the user alone (OwnerOnlyFile): none on
    // success, else the system's reason.
    std::optional<QString> write(const QString &path) const;
};
