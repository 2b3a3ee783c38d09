#pragma once

#include <QByteArray>
#include <QString>

// Reads a statement file whole, up to a size cap, for the readers.
class StatementFile
{
public:
    static constexpr qint64 maximumMegabytes = 50;
    static constexpr qint64 maximumBytes = maximumMegabytes * 1024 * 1024;

    // The file's bytes, read as every outside file is (OutsideFileRead: opened without
    // waiting, then the open file checked). Throws StatementFileError::fileNotFound when
    // it cannot be opened or is no regular file, and StatementFileError::fileTooLarge when it holds more than
    // `limitBytes` bytes (the cap is named in megabytes, rounded up).
    static QByteArray read(const QString &path, qint64 limitBytes = maximumBytes);

    // Nothing but blank space (a UTF-8 byte order mark included): no statement at all.
    static bool isBlank(const QByteArray &data);
    // Whether the bytes can be a statement's text: no NUL byte and few other control
    // bytes (a stray one is the reader's to judge) in the first `sampleBytes`. An image,
    // an archive or random bytes fail.
    static bool looksLikeText(const QByteArray &data);
    static constexpr qsizetype sampleBytes = 64 * 1024;
};
