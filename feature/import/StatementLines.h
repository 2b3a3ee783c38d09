#pragma once

#include "import/TextEncoding.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Walks the lines of a statement file's bytes in one encoding, decoding one line at a
// time into a buffer of its own, so that no decoded copy of the whole file is ever
// made. The lines are those LineCursor gives on the decoded text: every newline
// character ends a line, CR LF counts as one break, the text after the last break is
// the last line. A leading UTF-8 byte order mark is skipped. The bytes must outlive
// the walker and be valid in the encoding (isValidText).
class StatementLines
{
public:
    StatementLines(QByteArrayView bytes, TextEncoding encoding);

    // The next line, valid until the next call, and its 1-based number; false when
    // every line was given.
    bool next(QStringView &line);
    qsizetype lineNumber() const { return m_number; }
    // Whether the line given last is ASCII, its characters the bytes from lineByteStart()
    // on, one for one, so that a reader may keep the bytes in place of the text.
    bool lineIsAscii() const { return m_pieceAscii; }
    qsizetype lineByteStart() const { return m_pieceStart; }

private:
    bool nextPiece();

    QByteArrayView m_bytes;
    TextEncoding m_encoding;
    qsizetype m_position = 0;  // byte offset of the next undecoded piece
    bool m_bytesDone = false;
    QString m_piece;           // the decoded bytes up to the next CR, LF, VT or FF
    qsizetype m_pieceStart = 0;  // byte offset of the piece
    bool m_pieceAscii = false;
    qsizetype m_piecePosition = 0;
    bool m_pieceDone = true;
    qsizetype m_number = 0;
};
