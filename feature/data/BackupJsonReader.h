#pragma once

#include "core/EpochTime.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

// The JSON reader of the backup (BackupCoding::decode): a strict pull reader over the
// whole UTF-8 text, and the one date form a backup writes. Only BackupCodec.h includes it;
// its members are inline for the decoder's speed. Any thread.
namespace backupjson {

// A pull reader over the whole text; every call answers false once the text is not JSON.
class JsonReader
{
public:
    JsonReader(const char *begin, const char *end) : m_p(begin), m_end(end) {}

    void skipSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }
    char peek()
    {
        skipSpace();
        return m_p < m_end ? *m_p : '\0';
    }
    bool atEnd()
    {
        skipSpace();
        return m_p == m_end;
    }
    bool consume(char c)
    {
        if (peek() != c)
            return false;
        ++m_p;
        return true;
    }
    bool literal(const char *word)
    {
        const size_t n = std::strlen(word);
        skipSpace();
        if (size_t(m_end - m_p) < n || std::memcmp(m_p, word, n) != 0)
            return false;
        m_p += n;
        return true;
    }
    bool isNull() { return peek() == 'n'; }
    // Where the next value begins: a reader made there reads on from it.
    const char *position()
    {
        skipSpace();
        return m_p;
    }
    // Where a record reads its keys: each is used only until its value is read.
    std::string &keyBuffer() { return m_key; }

    // Containers: begin*() takes the opening bracket; next*() answers 1 for another
    // member or element (for a member with its key read and the colon taken), 0 at the
    // end (the closing bracket taken), -1 when the text is not JSON.
    bool beginObject()
    {
        if (!consume('{'))
            return false;
        m_first = true;
        return true;
    }
    int nextMember(std::string &key)
    {
        if (consume('}'))
            return 0;
        if (!m_first && !consume(','))
            return -1;
        m_first = false;
        if (!rawString(key) || !consume(':'))
            return -1;
        return 1;
    }
    bool beginArray()
    {
        if (!consume('['))
            return false;
        m_first = true;
        return true;
    }
    int nextElement()
    {
        if (consume(']'))
            return 0;
        if (!m_first && !consume(','))
            return -1;
        m_first = false;
        return 1;
    }
    // After a nested value, the container around it goes on after a first element.
    void continued() { m_first = false; }

    // A string's content, unescaped, as UTF-8.
    bool rawString(std::string &text)
    {
        text.clear();
        if (!consume('"'))
            return false;
        const char *run = m_p;
        while (m_p < m_end) {
            const unsigned char c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                text.append(run, m_p - run);
                ++m_p;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c != '\\') {
                ++m_p;
                continue;
            }
            text.append(run, m_p - run);
            ++m_p;
            if (m_p == m_end)
                return false;
            switch (*m_p++) {
            case '"': text += '"'; break;
            case '\\': text += '\\'; break;
            case '/': text += '/'; break;
            case 'b': text += '\b'; break;
            case 'f': text += '\f'; break;
            case 'n': text += '\n'; break;
            case 'r': text += '\r'; break;
            case 't': text += '\t'; break;
            case 'u': {
                char32_t unit = 0;
                if (!hex4(unit))
                    return false;
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    char32_t low = 0;
                    if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u')
                        return false;
                    m_p += 2;
                    if (!hex4(low) || low < 0xDC00 || low > 0xDFFF)
                        return false;
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    return false;
                }
                appendUtf8(text, unit);
                break;
            }
            default:
                return false;
            }
            run = m_p;
        }
        return false;
    }

    bool string(QString &text)
    {
        // Most strings hold no escape: read them in place.
        skipSpace();
        if (m_p < m_end && *m_p == '"') {
            const char *start = m_p + 1;
            const char *q = start;
            while (q < m_end && *q != '"' && *q != '\\' && static_cast<unsigned char>(*q) >= 0x20)
                ++q;
            if (q < m_end && *q == '"') {
                text = QString::fromUtf8(start, q - start);
                m_p = q + 1;
                return true;
            }
        }
        if (!rawString(m_scratch))
            return false;
        text = QString::fromUtf8(m_scratch.data(), qsizetype(m_scratch.size()));
        return true;
    }

    // A string of at most `capacity` ASCII characters and no escape, widened into `buffer`
    // and taken (a UUID, a date, an amount), without making a QString; false, with nothing
    // taken, for any other, which string() reads.
    template<size_t capacity>
    bool plainShortString(char16_t (&buffer)[capacity], QStringView &text)
    {
        skipSpace();
        if (m_p >= m_end || *m_p != '"')
            return false;
        const char *q = m_p + 1;
        for (size_t n = 0; q < m_end && n <= capacity; ++q) {
            const unsigned char c = static_cast<unsigned char>(*q);
            if (c == '"') {
                text = QStringView(buffer, qsizetype(n));
                m_p = q + 1;
                return true;
            }
            if (c < 0x20 || c >= 0x80 || c == '\\' || n == capacity)
                return false;
            buffer[n++] = char16_t(c);
        }
        return false;
    }

    // string() for a text the document keeps: a short one read before (a currency, a bank,
    // a category, repeated on every row) is handed out again, sharing its one copy.
    bool keptString(QString &text)
    {
        if (m_checkingTextsOnly)
            return checkedString();
        skipSpace();
        if (m_p < m_end && *m_p == '"') {
            const char *start = m_p + 1;
            const char *limit = start + std::min<qsizetype>(m_end - start, sharedLength + 1);
            const char *q = start;
            while (q < limit && *q != '"' && *q != '\\' && static_cast<unsigned char>(*q) >= 0x20)
                ++q;
            if (q < limit && *q == '"') {
                const QByteArrayView bytes(start, q - start);
                if (const auto known = m_shared.constFind(bytes); known != m_shared.cend()) {
                    text = *known;
                } else {
                    text = QString::fromUtf8(bytes);
                    if (m_shared.size() < sharedCount)
                        m_shared.insert(bytes, text);
                }
                m_p = q + 1;
                return true;
            }
        }
        return string(text);
    }

    // While set, keptString() checks a string as it would read it and passes over it,
    // leaving the text as it was: for a reading that keeps none of them.
    void setCheckingTextsOnly(bool on) { m_checkingTextsOnly = on; }

    // A number's text, checked against the JSON grammar; `whole` tells whether it has
    // neither fraction nor exponent.
    bool number(const char *&begin, const char *&end, bool &whole)
    {
        skipSpace();
        const char *p = m_p;
        whole = true;
        if (p < m_end && *p == '-')
            ++p;
        if (p == m_end || !isDigit(*p))
            return false;
        if (*p == '0')
            ++p;
        else
            while (p < m_end && isDigit(*p))
                ++p;
        if (p < m_end && *p == '.') {
            whole = false;
            ++p;
            if (p == m_end || !isDigit(*p))
                return false;
            while (p < m_end && isDigit(*p))
                ++p;
        }
        if (p < m_end && (*p == 'e' || *p == 'E')) {
            whole = false;
            ++p;
            if (p < m_end && (*p == '+' || *p == '-'))
                ++p;
            if (p == m_end || !isDigit(*p))
                return false;
            while (p < m_end && isDigit(*p))
                ++p;
        }
        begin = m_p;
        end = p;
        m_p = p;
        return true;
    }

    bool skipValue(int depth = 0)
    {
        if (depth > 64)
            return false;
        switch (peek()) {
        case '{': {
            if (!beginObject())
                return false;
            for (;;) {
                const int next = nextMember(m_scratch);
                if (next < 0)
                    return false;
                if (next == 0)
                    return true;
                if (!skipValue(depth + 1))
                    return false;
                continued();
            }
        }
        case '[': {
            if (!beginArray())
                return false;
            for (;;) {
                const int next = nextElement();
                if (next < 0)
                    return false;
                if (next == 0)
                    return true;
                if (!skipValue(depth + 1))
                    return false;
                continued();
            }
        }
        case '"': return rawString(m_scratch);
        case 't': return literal("true");
        case 'f': return literal("false");
        case 'n': return literal("null");
        default: {
            const char *b = nullptr;
            const char *e = nullptr;
            bool whole = false;
            return number(b, e, whole);
        }
        }
    }

private:
    bool checkedString()
    {
        skipSpace();
        if (m_p < m_end && *m_p == '"') {
            const char *q = m_p + 1;
            while (q < m_end && *q != '"' && *q != '\\' && static_cast<unsigned char>(*q) >= 0x20)
                ++q;
            if (q < m_end && *q == '"') {
                m_p = q + 1;
                return true;
            }
        }
        return rawString(m_scratch);
    }

    bool m_checkingTextsOnly = false;
    // The texts keptString() shares: at most this long (UTF-8 bytes), the first this many.
    static constexpr qsizetype sharedLength = 24;
    static constexpr qsizetype sharedCount = 4096;

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    bool hex4(char32_t &unit)
    {
        if (m_end - m_p < 4)
            return false;
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *m_p++;
            unit <<= 4;
            if (c >= '0' && c <= '9')
                unit |= char32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                unit |= char32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                unit |= char32_t(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }
    static void appendUtf8(std::string &text, char32_t c)
    {
        if (c < 0x80) {
            text += char(c);
        } else if (c < 0x800) {
            text += char(0xC0 | (c >> 6));
            text += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            text += char(0xE0 | (c >> 12));
            text += char(0x80 | ((c >> 6) & 0x3F));
            text += char(0x80 | (c & 0x3F));
        } else {
            text += char(0xF0 | (c >> 18));
            text += char(0x80 | ((c >> 12) & 0x3F));
            text += char(0x80 | ((c >> 6) & 0x3F));
            text += char(0x80 | (c & 0x3F));
        }
    }

    const char *m_p;
    const char *m_end;
    bool m_first = true;
    std::string m_scratch;
    std::string m_key;
    // Keys into the text read, which outlives the reader.
    QHash<QByteArrayView, QString> m_shared;
};

inline std::optional<QDateTime> parseDate(QStringView text)
{
    // 2025-03-01T14:05:09Z
    if (text.size() != 20 || text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':'
        || text[16] != u':' || text[19] != u'Z')
        return std::nullopt;
    auto digits = [&](int from, int count, int &value) {
        value = 0;
        for (int i = from; i < from + count; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            value = value * 10 + int(c - u'0');
        }
        return true;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!digits(0, 4, year) || !digits(5, 2, month) || !digits(8, 2, day) || !digits(11, 2, hour)
        || !digits(14, 2, minute) || !digits(17, 2, second))
        return std::nullopt;
    if (!QDate::isValid(year, month, day) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const qint64 seconds = EpochTime::daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000, Qt::UTC);
}

} // namespace backupjson
