#pragma once

#include <QByteArray>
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
