#include "import/StatementFile.h"

#include "core/CappedRead.h"
#include "import/StatementFileError.h"

#include <algorithm>

QByteArray StatementFile::read(const QString &path, qint64 limitBytes)
{
    constexpr qint64 megabyte = 1024 * 1024;
    OutsideFileRead file = OutsideFileRead::of(path, limitBytes);
    switch (file.status) {
    case OutsideFileRead::Status::read:
        return std::move(file.bytes);
    case OutsideFileRead::Status::tooLarge:
        throw StatementFileError::fileTooLarge((limitBytes + megabyte - 1) / megabyte);
    case OutsideFileRead::Status::cannotOpen:
    case OutsideFileRead::Status::notARegularFile:
    case OutsideFileRead::Status::refusedByItsStart:
        break;
    }
    throw StatementFileError::fileNotFound();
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
