/*
 * Writes ZIP files with QuaZip from entries held in memory; folderEntries() makes such entries
 * from a real folder, and writeZip() turns a list of them into an archive in list order.
 */
#pragma once

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QString>

#include <sys/stat.h>

// Writes ZIP archives for the extractor's tests, entry by entry.
struct ZipEntry
{
    QString name;
    QByteArray content;
    bool symbolicLink = false;  // content is the link target
};

inline bool writeZip(const QString &path, const QList<ZipEntry> &entries, bool stored = false)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const ZipEntry &entry : entries) {
        QuaZipNewInfo info(entry.name);
        // The Unix mode sits in the upper 16 bits of the external attributes, and its type bits
        // mark a link: S_IFLNK | 0777 is 0xA1FF, stored as 0xA1FF0000.
        if (entry.symbolicLink)
            info.externalAttr = quint32(S_IFLNK | 0777) << 16;
        else
            info.externalAttr = quint32(S_IFREG | 0644) << 16;
        QuaZipFile file(&zip);
        // Method 0 with level 0 keeps the bytes uncompressed.
        if (!file.open(QIODevice::WriteOnly, info, nullptr, 0, stored ? 0 : Z_DEFLATED, stored ? 0 : Z_DEFAULT_COMPRESSION))
            return false;
        file.write(entry.content);
        file.close();
        if (file.getZipError() != ZIP_OK)
            return false;
    }
    zip.close();
    return zip.getZipError() == ZIP_OK;
}

// Every file under `folder` as an entry named `prefix` + its relative path.
inline QList<ZipEntry> folderEntries(const QString &folder, const QString &prefix)
{
    QList<ZipEntry> entries;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files.append(it.next());
    // The iterator promises no order; sorting makes the entry order the same on each run.
    files.sort();
    for (const QString &file : files) {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        entries.append({prefix + QDir(folder).relativeFilePath(file), f.readAll()});
    }
    return entries;
}
