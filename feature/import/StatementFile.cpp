#include "import/StatementFile.h"

#include "import/StatementFileError.h"

#include <QFile>
#include <QFileInfo>

QByteArray StatementFile::read(const QString &path, qint64 limitBytes)
{
    constexpr qint64 megabyte = 1024 * 1024;
    const qint64 limitMegabytes = (limitBytes + megabyte - 1) / megabyte;

    const QFileInfo info(path);
    if (!info.isFile())
        throw StatementFileError::fileNotFound();
    if (info.size() > limitBytes)
        throw StatementFileError::fileTooLarge(limitMegabytes);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StatementFileError::fileNotFound();

    // The file may have grown since it was measured: read in pieces and stop past the cap.
    QByteArray data;
    data.reserve(info.size());
    constexpr qint64 chunk = 1024 * 1024;
    while (true) {
        const QByteArray piece = file.read(std::min(chunk, limitBytes + 1 - data.size()));
        if (piece.isEmpty())
            break;
        data += piece;
        if (data.size() > limitBytes)
            throw StatementFileError::fileTooLarge(limitMegabytes);
    }
    if (file.error() != QFileDevice::NoError)
        throw StatementFileError::fileNotFound();
    return data;
}
