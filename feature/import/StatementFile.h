#pragma once

#include <QByteArray>
#include <QString>

// Reads a statement file whole, up to a size cap, for the readers.
class StatementFile
{
public:
    static constexpr qint64 maximumMegabytes = 50;
    static constexpr qint64 maximumBytes = maximumMegabytes * 1024 * 1024;

    // The file's bytes. Throws StatementFileError::fileNotFound when it cannot be opened
    // or is no regular file, and StatementFileError::fileTooLarge when it holds more than
    // `limitBytes` bytes (the cap is named in megabytes, rounded up).
    static QByteArray read(const QString &path, qint64 limitBytes = maximumBytes);
};
