#include "import/StatementLines.h"

#include "import/ReaderText.h"

#include <cstring>

StatementLines::StatementLines(QByteArrayView bytes, TextEncoding encoding) : m_bytes(bytes), m_encoding(encoding)
{
    if (encoding == TextEncoding::utf8 && bytes.startsWith("\xEF\xBB\xBF"))
        m_position = 3;
}

static bool isByteBreak(unsigned char b)
{
    return b >= 0x0A && b <= 0x0D;
}

// The bytes up to the next ASCII line break; newline characters beyond ASCII (NEL,
// U+2028, U+2029) are found in the decoded piece.
bool StatementLines::nextPiece()
{
    if (m_bytesDone)
        return false;
    const auto *data = reinterpret_cast<const unsigned char *>(m_bytes.data());
    const qsizetype n = m_bytes.size();
    qsizetype end = m_position;
    while (end < n && !isByteBreak(data[end]))
        ++end;
    m_piece.resize(0);
    appendDecodedText(m_piece, m_bytes.sliced(m_position, end - m_position), m_encoding);
    m_piecePosition = 0;
    m_pieceDone = false;
    if (end == n) {
        m_bytesDone = true;
    } else {
        m_position = end + 1;
        if (data[end] == '\r' && m_position < n && data[m_position] == '\n')
            ++m_position;
    }
    return true;
}

bool StatementLines::next(QStringView &line)
{
    if (m_pieceDone && !nextPiece())
        return false;
    const QStringView piece(m_piece);
    const qsizetype n = piece.size();
    qsizetype end = m_piecePosition;
    while (end < n && !isReaderNewline(piece[end]))
        ++end;
    line = piece.sliced(m_piecePosition, end - m_piecePosition);
    ++m_number;
    if (end == n)
        m_pieceDone = true;
    else
        m_piecePosition = end + 1;
    return true;
}
