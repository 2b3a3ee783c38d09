#include "import/TextEncoding.h"

#include <cstring>


// Windows-1252 code points of the bytes 0x80-0x9F; 0 marks an undefined byte.
static constexpr char16_t cp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Whether the eight bytes from `i` (of `n`) are there and all ASCII: text is mostly
// ASCII, which every encoding here reads unchanged, so it is stepped over a word at a time.
static bool isAsciiWord(const unsigned char *p, qsizetype i, qsizetype n)
{
    if (i + 8 > n)
        return false;
    quint64 word;
    std::memcpy(&word, p + i, sizeof word);
    return (word & 0x8080808080808080ULL) == 0;
}

// Strict UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing above U+10FFFF,
// no truncated sequence.
static bool isWellFormedUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        if (isAsciiWord(p, i, n)) {
            i += 8;
            continue;
        }
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int length;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0)
                low = 0xA0;
            else if (b == 0xED)
                high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0)
                low = 0x90;
            else if (b == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (i + length > n)
            return false;
        if (p[i + 1] < low || p[i + 1] > high)
            return false;
        for (int k = 2; k < length; ++k) {
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return false;
        }
        i += length;
    }
    return true;
}

std::optional<QString> decodeText(const QByteArray &bytes, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::utf8: {
        if (!isWellFormedUtf8(bytes))
            return std::nullopt;
        QByteArrayView view(bytes);
        if (view.startsWith("\xEF\xBB\xBF"))
            view = view.sliced(3);
        return QString::fromUtf8(view);
    }
    case TextEncoding::isoLatin1:
        return QString::fromLatin1(bytes);
    case TextEncoding::windowsCP1252: {
        // Latin 1 but for 0x80-0x9F: widen the whole (quickly), then put those right.
        QString text = QString::fromLatin1(bytes);
        QChar *out = nullptr;
        const auto *in = reinterpret_cast<const unsigned char *>(bytes.constData());
        const qsizetype n = bytes.size();
        for (qsizetype i = 0; i < n;) {
            if (isAsciiWord(in, i, n)) {
                i += 8;
                continue;
            }
            const unsigned char byte = in[i];
            if (byte >= 0x80 && byte <= 0x9F) {
                const char16_t mapped = cp1252High[byte - 0x80];
                if (mapped == 0)
                    return std::nullopt;
                if (!out)
                    out = text.data();
                out[i] = QChar(mapped);
            }
            ++i;
        }
        return text;
    }
    }
    return std::nullopt;
}

bool isValidText(QByteArrayView bytes, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::utf8:
        return isWellFormedUtf8(bytes);
    case TextEncoding::isoLatin1:
        return true;
    case TextEncoding::windowsCP1252:
        for (const char c : bytes) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte >= 0x80 && byte <= 0x9F && cp1252High[byte - 0x80] == 0)
                return false;
        }
        return true;
    }
    return false;
}

void appendDecodedText(QString &out, QByteArrayView bytes, TextEncoding encoding)
{
    const qsizetype start = out.size();
    out.resize(start + bytes.size());
    QChar *p = out.data() + start;
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    // Statement text is mostly ASCII, which every encoding here widens unchanged: eight
    // bytes at a time while none has its top bit set.
    while (isAsciiWord(in, i, n)) {
        for (int k = 0; k < 8; ++k)
            p[k] = QChar(char16_t(in[i + k]));
        p += 8;
        i += 8;
    }
    while (i < n && in[i] < 0x80)
        *p++ = QChar(char16_t(in[i++]));
    if (i == n)
        return;
    switch (encoding) {
    case TextEncoding::utf8: {
        out.resize(start + i);
        out += QString::fromUtf8(bytes.sliced(i));
        return;
    }
    case TextEncoding::isoLatin1:
        for (; i < n; ++i)
            *p++ = QChar(char16_t(in[i]));
        return;
    case TextEncoding::windowsCP1252:
        for (; i < n; ++i) {
            const unsigned char byte = in[i];
            const char16_t mapped = byte >= 0x80 && byte <= 0x9F ? cp1252High[byte - 0x80] : char16_t(byte);
            *p++ = QChar(mapped ? mapped : char16_t(0xFFFD));
        }
        return;
    }
}

bool decodesToEmptyText(QByteArrayView bytes, TextEncoding encoding)
{
    if (encoding == TextEncoding::utf8 && bytes.startsWith("\xEF\xBB\xBF"))
        return bytes.size() == 3;
    return bytes.isEmpty();
}
