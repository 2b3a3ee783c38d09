#include "core/PropertyListText.h"

#include "core/Trim.h"

#include <QByteArray>
#include <QVariantList>
#include <QVariantMap>

namespace {

class PropertyListReader
{
public:
    explicit PropertyListReader(QStringView text) : m_text(text) {}

    std::optional<QVariant> readDocument()
    {
        auto value = readValue(0);
        skipSpace();
        if (!value || m_pos != m_text.size())
            return std::nullopt;
        return value;
    }

private:
    static constexpr int maxDepth = 64;

    bool atEnd() const { return m_pos >= m_text.size(); }
    char16_t peek() const { return atEnd() ? 0 : m_text[m_pos].unicode(); }

    void skipSpace()
    {
        while (!atEnd()) {
            const char16_t c = peek();
            if (isPlatformWhitespace(c)) {
                ++m_pos;
            } else if (c == u'/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == u'/') {
                while (!atEnd() && peek() != u'\n')
                    ++m_pos;
            } else if (c == u'/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == u'*') {
                const qsizetype end = m_text.indexOf(u"*/", m_pos + 2);
                m_pos = end < 0 ? m_text.size() : end + 2;
            } else {
                break;
            }
        }
    }

    static bool isUnquotedChar(char16_t c)
    {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'
            || c == u'$' || c == u'+' || c == u'/' || c == u':' || c == u'.' || c == u'-';
    }

    std::optional<QString> readString()
    {
        skipSpace();
        if (peek() == u'"')
            return readQuoted();
        const qsizetype start = m_pos;
        while (!atEnd() && isUnquotedChar(peek()))
            ++m_pos;
        if (m_pos == start)
            return std::nullopt;
        return m_text.mid(start, m_pos - start).toString();
    }

    std::optional<QString> readQuoted()
    {
        ++m_pos;  // opening quote
        QString out;
        while (!atEnd()) {
            const char16_t c = peek();
            ++m_pos;
            if (c == u'"')
                return out;
            if (c != u'\\') {
                out += QChar(c);
                continue;
            }
            if (atEnd())
                return std::nullopt;
            const char16_t e = peek();
            ++m_pos;
            switch (e) {
            case u'n': out += u'\n'; break;
            case u't': out += u'\t'; break;
            case u'r': out += u'\r'; break;
            case u'a': out += u'\a'; break;
            case u'b': out += u'\b'; break;
            case u'f': out += u'\f'; break;
            case u'v': out += u'\v'; break;
            case u'U': {
                uint code = 0;
                int n = 0;
                for (; n < 4 && !atEnd(); ++n) {
                    const char16_t h = peek();
                    int nibble = -1;
                    if (h >= u'0' && h <= u'9')
                        nibble = h - u'0';
                    else if (h >= u'a' && h <= u'f')
                        nibble = h - u'a' + 10;
                    else if (h >= u'A' && h <= u'F')
                        nibble = h - u'A' + 10;
                    if (nibble < 0)
                        break;
                    code = code << 4 | uint(nibble);
                    ++m_pos;
                }
                if (n == 0)
                    return std::nullopt;
                out += QChar(char16_t(code));
                break;
            }
            default:
                if (e >= u'0' && e <= u'7') {
                    uint code = e - u'0';
                    for (int n = 1; n < 3 && peek() >= u'0' && peek() <= u'7'; ++n, ++m_pos)
                        code = code * 8 + (peek() - u'0');
                    out += QChar(char16_t(code & 0xFF));
                } else {
                    out += QChar(e);
                }
            }
        }
        return std::nullopt;  // no closing quote
    }

    std::optional<QVariant> readValue(int depth)
    {
        if (depth > maxDepth)
            return std::nullopt;
        skipSpace();
        const char16_t c = peek();
        if (c == u'(') {
            ++m_pos;
            QVariantList list;
            skipSpace();
            if (peek() == u')') {
                ++m_pos;
                return QVariant(list);
            }
            while (true) {
                auto item = readValue(depth + 1);
                if (!item)
                    return std::nullopt;
                list.append(*item);
                skipSpace();
                if (peek() == u',') {
                    ++m_pos;
                    skipSpace();
                    if (peek() == u')') {
                        ++m_pos;
                        return QVariant(list);
                    }
                    continue;
                }
                if (peek() == u')') {
                    ++m_pos;
                    return QVariant(list);
                }
                return std::nullopt;
            }
        }
        if (c == u'{') {
            ++m_pos;
            QVariantMap map;
            while (true) {
                skipSpace();
                if (peek() == u'}') {
                    ++m_pos;
                    return QVariant(map);
                }
                auto key = readString();
                if (!key)
                    return std::nullopt;
                skipSpace();
                if (peek() != u'=')
                    return std::nullopt;
                ++m_pos;
                auto item = readValue(depth + 1);
                if (!item)
                    return std::nullopt;
                skipSpace();
                if (peek() != u';')
                    return std::nullopt;
                ++m_pos;
                map.insert(*key, *item);
            }
        }
        if (c == u'<') {
            ++m_pos;
            QByteArray hex;
            while (!atEnd() && peek() != u'>') {
                const char16_t h = peek();
                ++m_pos;
                if (isPlatformWhitespace(h))
                    continue;
                if (!((h >= u'0' && h <= u'9') || (h >= u'a' && h <= u'f') || (h >= u'A' && h <= u'F')))
                    return std::nullopt;
                hex.append(char(h));
            }
            if (atEnd() || hex.size() % 2 != 0)
                return std::nullopt;
            ++m_pos;
            return QVariant(QByteArray::fromHex(hex));
        }
        auto s = readString();
        if (!s)
            return std::nullopt;
        return QVariant(*s);
    }

    QStringView m_text;
    qsizetype m_pos = 0;
};

} // namespace

std::optional<QVariant> readPropertyList(QStringView text)
{
    return PropertyListReader(text).readDocument();
}
