#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Files that hold the user's books: written whole or not at all (QSaveFile, also over an
// existing file) and readable by the user alone (0600, whatever the umask or the earlier
// file's mode); temporary ones go into a folder of their own (0700), never straight into
// the shared temporary directory. Any thread.
class OwnerOnlyFile
{
public:
    // None on success, else the system's reason (nothing is left behind then).
    static std::optional<QString> write(const QString &path, const QByteArray &data);
    // A new folder under the temporary directory, mode 0700, kept for the caller; empty
    // when it could not be made.
    static QString makeTemporaryFolder();

    OwnerOnlyFile() = delete;
};
