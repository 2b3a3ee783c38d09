#include "import/StatementFile.h"

#include "import/StatementFileError.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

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

bool StatementFile::isBlank(const QByteArray &data)
{
    QByteArrayView rest(data);
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);
    return std::all_of(rest.begin(), rest.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    });
}

bool StatementFile::looksLikeText(const QByteArray &data)
{
    const QByteArrayView sample = QByteArrayView(data).first(std::min(data.size(), sampleBytes));
    qsizetype control = 0;
    for (const char c : sample) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0)
            return false;
        // Tab, line ends, form feed and the old end-of-file mark belong in text files.
        if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f' && byte != 0x1A)
            || byte == 0x7F)
            ++control;
    }
    // Random bytes hold about one control byte in twelve; a text file nearly none.
    return control * 100 <= sample.size();
}
