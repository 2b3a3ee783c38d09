#include "platform/HashedSentenceEmbedding.h"

#include <QList>

#include <array>
#include <cmath>

const QString HashedSentenceEmbedding::embeddingIdentifier = QStringLiteral("tillwise.hashed-ngrams.512.v1");

namespace {

constexpr std::uint64_t fnvPrime = 1099511628211ull;

// Feature kinds start from different hash states, so a word and a pair never share a key.
constexpr char16_t wordKind = u'w';
constexpr char16_t pairKind = u'p';
constexpr char16_t gramKind = u'g';

// Whole features count twice as much as character grams.
constexpr int wordWeight = 2;
constexpr int gramWeight = 1;

inline std::uint64_t step(std::uint64_t hash, char16_t unit)
{
    hash ^= std::uint64_t(unit & 0xff);
    hash *= fnvPrime;
    hash ^= std::uint64_t(unit >> 8);
    hash *= fnvPrime;
    return hash;
}

inline std::uint64_t hashUnits(std::uint64_t hash, const char16_t *units, qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i)
        hash = step(hash, units[i]);
    return hash;
}

inline void add(std::array<int, HashedSentenceEmbedding::vectorDimension> &slots, std::uint64_t hash, int weight)
{
    const int slot = int(hash & std::uint64_t(HashedSentenceEmbedding::vectorDimension - 1));
    slots[size_t(slot)] += (hash >> 63) ? -weight : weight;
}

} // namespace

std::uint64_t HashedSentenceEmbedding::fnv1a64(QStringView text, std::uint64_t basis)
{
    return hashUnits(basis, reinterpret_cast<const char16_t *>(text.utf16()), text.size());
}

QList<QString> HashedSentenceEmbedding::words(const QString &text)
{
    // Decompose, drop the marks, fold the case: no locale takes part.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
            || category == QChar::Mark_Enclosing)
            continue;
        folded.append(c);
    }
    // Simple case folding keeps ß; banks write it as "ss".
    folded = folded.toCaseFolded().replace(QChar(0x00DF), QStringLiteral("ss"));

    QList<QString> words;
    QString current;
    bool inDigits = false;
    const auto flush = [&] {
        if (!current.isEmpty())
            words.append(current);
        current.clear();
        inDigits = false;
    };
    for (QChar c : folded) {
        if (c.isDigit()) {
            if (!inDigits)
                current.append(u'0');
            inDigits = true;
        } else if (c.isLetter()) {
            current.append(c);
            inDigits = false;
        } else {
            flush();
        }
    }
    flush();
    return words;
}

std::optional<std::vector<double>> HashedSentenceEmbedding::vector(const QString &text) const
{
    const QList<QString> list = words(text);
    if (list.isEmpty())
        return std::nullopt;

    std::array<int, vectorDimension> slots{};
    const std::uint64_t wordBasis = step(fnvOffsetBasis, wordKind);
    const std::uint64_t pairBasis = step(fnvOffsetBasis, pairKind);
    const std::uint64_t gramBasis = step(fnvOffsetBasis, gramKind);

    std::vector<char16_t> bounded;
    for (qsizetype w = 0; w < list.size(); ++w) {
        const QString &word = list[w];
        const auto *units = reinterpret_cast<const char16_t *>(word.utf16());
        add(slots, hashUnits(wordBasis, units, word.size()), wordWeight);
        if (w + 1 < list.size()) {
            const QString &next = list[w + 1];
            std::uint64_t h = hashUnits(pairBasis, units, word.size());
            h = step(h, u' ');
            h = hashUnits(h, reinterpret_cast<const char16_t *>(next.utf16()), next.size());
            add(slots, h, wordWeight);
        }
        bounded.assign(1, u'<');
        bounded.insert(bounded.end(), units, units + word.size());
        bounded.push_back(u'>');
        const qsizetype length = qsizetype(bounded.size());
        for (qsizetype n = 3; n <= 5; ++n) {
            for (qsizetype start = 0; start + n <= length; ++start)
                add(slots, hashUnits(gramBasis, bounded.data() + start, n), gramWeight);
        }
    }

    std::vector<double> values(vectorDimension, 0.0);
    double squares = 0;
    for (int i = 0; i < vectorDimension; ++i) {
        const int s = slots[size_t(i)];
        if (s == 0)
            continue;
        const double magnitude = std::log1p(double(s < 0 ? -s : s));
        values[size_t(i)] = s < 0 ? -magnitude : magnitude;
        squares += magnitude * magnitude;
    }
    // Opposite signs can cancel every slot; the zero vector is then the honest answer.
    if (squares > 0) {
        const double length = std::sqrt(squares);
        for (double &v : values)
            v /= length;
    }
    return values;
}
