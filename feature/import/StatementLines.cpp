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
// U+2028, U+2029) are found in the decoded piece. A piece of ASCII bytes alone holds
// none of those, and widens to its characters unchanged in every encoding.
bool StatementLines::nextPiece()
{
    if (m_bytesDone)
        return false;
    const auto *data = reinterpret_cast<const unsigned char *>(m_bytes.data());
    const qsizetype n = m_bytes.size();
    qsizetype end = m_position;
    quint64 seen = 0;  // the bytes' bits or-ed together: the top bit tells of non-ASCII
    // Eight bytes at a time while none of them is below 0x0E (which takes in the breaks).
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 highs = 0x8080808080808080ULL;
    while (end + 8 <= n) {
        quint64 word;
        std::memcpy(&word, data + end, sizeof word);
        if (((word - ones * 0x0E) & ~word & highs) != 0)
            break;
        seen |= word;
        end += 8;
    }
    while (end < n && !isByteBreak(data[end])) {
        seen |= data[end];
        ++end;
    }
    const QByteArrayView bytes = m_bytes.sliced(m_position, end - m_position);
    m_pieceStart = m_position;
    m_piece.resize(0);
    m_pieceAscii = (seen & highs) == 0;
    if (m_pieceAscii)
        m_piece.append(QLatin1StringView(bytes));
    else
        appendDecodedText(m_piece, bytes, m_encoding);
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
    if (m_pieceAscii) {
        line = piece;
        ++m_number;
        m_pieceDone = true;
        return true;
    }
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
