#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// The text encodings statement files are read in.
enum class TextEncoding {
    utf8,
    isoLatin1,
    windowsCP1252,
};

// The bytes decoded in `encoding`, or none when they are not valid in it: malformed
// UTF-8, or one of the five bytes Windows-1252 leaves undefined. A leading UTF-8 byte
// order mark is dropped. ISO Latin 1 decodes every byte sequence.
std::optional<QString> decodeText(const QByteArray &bytes, TextEncoding encoding);

// True when the bytes are valid in `encoding`, judged as decodeText does, without
// decoding them.
bool isValidText(QByteArrayView bytes, TextEncoding encoding);
// Appends the bytes decoded in `encoding` to `out`. Meant for pieces of a text already
// found valid: a byte the encoding leaves undefined becomes U+FFFD. A byte order mark
// is not dropped here.
void appendDecodedText(QString &out, QByteArrayView bytes, TextEncoding encoding);
// True when decodeText would give an empty text (no bytes, or a lone UTF-8 byte order mark).
bool decodesToEmptyText(QByteArrayView bytes, TextEncoding encoding);
