/*
 * Encodes a BackupDocument as JSON text and decodes one whole. Decoding goes from cheap to costly:
 * size, first character, UTF-8, then parsing. The version is compared last, so a newer file is
 * reported as unsupported only when this reader could parse it.
 */
#include "data/BackupCodec.h"

#include <QUtf8StringView>

using namespace backupcodec;

std::optional<QByteArray> BackupCoding::encode(const BackupDocument &document)
{
    JsonWriter writer;
    // About 700 bytes a transaction: one allocation for the text in most cases.
    writer.out.reserve(4096 + document.transactions.size() * 720);
    Codec<BackupDocument>::write(writer, document, 0);
    writer.out.append('\n');
    // The writer remembers a failure while writing goes on, so one test at the end covers every
    // value.
    if (writer.failed)
        return std::nullopt;
    return std::move(writer.out);
}

bool BackupCoding::mayBeginABackup(QByteArrayView start)
{
    for (const char c : start) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return c == '{';
    }
    // Reached for an empty or wholly blank start; mayBeText therefore also refuses a file with 64
    // KiB of blanks before its "{".
    return false;
}

namespace backupcodec {

bool mayBeText(QByteArrayView bytes)
{
    // What is no object is refused before the whole text is looked at.
    return bytes.size() <= BackupCoding::maximumBytes
           && BackupCoding::mayBeginABackup(bytes.first(std::min<qsizetype>(bytes.size(), 64 * 1024)))
           && QUtf8StringView(bytes.data(), bytes.size()).isValidUtf8();
}

} // namespace backupcodec

BackupResult<BackupDocument> BackupCoding::decode(QByteArrayView bytes)
{
    if (!mayBeText(bytes))
        return BackupError::notABackup();
    JsonReader reader(bytes.data(), bytes.data() + bytes.size());
    BackupDocument document;
    if (reader.peek() != '{' || !Codec<BackupDocument>::read(reader, document) || !reader.atEnd())
        return BackupError::notABackup();
    if (document.version > BackupDocument::currentVersion)
        return BackupError::unsupportedVersion(document.version);
    return document;
}
