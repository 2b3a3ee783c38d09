#include "model/TextFolding.h"

#include <QChar>
#include <QVarLengthArray>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

namespace {

// Folded form of one BMP code unit: at most three UTF-16 units, or a marker
// that the unit needs the slow path (a surrogate, or a longer folding).
struct Entry
{
    quint8 length = 0;
    bool slow = false;
    char16_t units[3] = {0, 0, 0};
};

constexpr int blockSize = 256;
constexpr int blockCount = 0x10000 / blockSize;

QString foldSlow(QStringView text)
{
    QString s = text.toString().normalized(QString::NormalizationForm_D).toCaseFolded();
    s = s.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        char32_t c = s[i].unicode();
        qsizetype width = 1;
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(s[i], s[i + 1]);
            width = 2;
        }
        if (QChar::category(c) != QChar::Mark_NonSpacing)
            out.append(s.mid(i, width));
        i += width - 1;
    }
    return out;
}

class FoldTable
{
public:
    const Entry &entry(char16_t unit)
    {
        const int block = unit / blockSize;
        std::call_once(m_once[block], [this, block] { fill(block); });
        return m_blocks[block][unit % blockSize];
    }

private:
    void fill(int block)
    {
        auto entries = std::make_unique<Entry[]>(blockSize);
        for (int i = 0; i < blockSize; ++i) {
            const char16_t unit = char16_t(block * blockSize + i);
            Entry &e = entries[i];
            if (QChar::isSurrogate(unit)) {
                e.slow = true;
                continue;
            }
            const QChar c(unit);
            const QString folded = foldSlow(QStringView(&c, 1));
            if (folded.size() > 3) {
                e.slow = true;
                continue;
            }
            e.length = quint8(folded.size());
            for (qsizetype k = 0; k < folded.size(); ++k)
                e.units[k] = folded[k].unicode();
        }
        m_blocks[block] = std::move(entries);
    }

    std::array<std::once_flag, blockCount> m_once;
    std::array<std::unique_ptr<Entry[]>, blockCount> m_blocks;
};

FoldTable &table()
{
    static FoldTable instance;
    return instance;
}

template<typename Sink>
void foldInto(QStringView text, Sink &sink)
{
    FoldTable &t = table();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            sink.append((u >= u'A' && u <= u'Z') ? char16_t(u + 32) : u);
            continue;
        }
        const Entry &e = t.entry(u);
        if (!e.slow) {
            for (int k = 0; k < e.length; ++k)
                sink.append(e.units[k]);
            continue;
        }
        qsizetype width = 1;
        if (QChar::isHighSurrogate(u) && i + 1 < n && text[i + 1].isLowSurrogate())
            width = 2;
        const QString folded = foldSlow(text.mid(i, width));
        for (const QChar c : folded)
            sink.append(c.unicode());
        i += width - 1;
    }
}

struct StringSink
{
    QString &out;
    void append(char16_t u) { out.append(QChar(u)); }
};

struct BufferSink
{
    QVarLengthArray<char16_t, 512> &out;
    void append(char16_t u) { out.append(u); }
};

} // namespace

QString TextFolding::fold(QStringView text)
{
    QString out;
    out.reserve(text.size());
    StringSink sink{out};
    foldInto(text, sink);
    return out;
}

bool TextFolding::foldedContains(QStringView text, QStringView foldedNeedle)
{
    if (foldedNeedle.isEmpty())
        return true;
    QVarLengthArray<char16_t, 512> buffer;
    BufferSink sink{buffer};
    foldInto(text, sink);
    const QStringView haystack(buffer.constData(), buffer.size());
    return haystack.indexOf(foldedNeedle) >= 0;
}
