#include "platform/HashedSentenceEmbedding.h"

#include <QList>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

const QString HashedSentenceEmbedding::embeddingIdentifier = HashedSentenceEmbedding::identifierFor(vectorDimension);

HashedSentenceEmbedding::HashedSentenceEmbedding(int slots) : m_slots(slots), m_identifier(identifierFor(slots))
{
    Q_ASSERT(slots >= 16 && (slots & (slots - 1)) == 0);
}

QString HashedSentenceEmbedding::identifierFor(int slots)
{
    return QStringLiteral("tillwise.hashed-ngrams.%1.v1").arg(slots);
}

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


} // namespace

std::uint64_t HashedSentenceEmbedding::fnv1a64(QStringView text, std::uint64_t basis)
{
    return hashUnits(basis, reinterpret_cast<const char16_t *>(text.utf16()), text.size());
}

namespace {

// The words of the text (see words()) written one after the other into `buffer`, each
// as its (start, length) there: no string of its own per word.
void wordsInto(const QString &text, QString &buffer, std::vector<std::pair<qsizetype, qsizetype>> &spans)
{
    buffer.clear();
    spans.clear();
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

    buffer.reserve(folded.size());
    qsizetype start = 0;
    bool inDigits = false;
    const auto flush = [&] {
        if (buffer.size() > start)
            spans.emplace_back(start, buffer.size() - start);
        start = buffer.size();
        inDigits = false;
    };
    for (QChar c : std::as_const(folded)) {
        if (c.isDigit()) {
            if (!inDigits)
                buffer.append(u'0');
            inDigits = true;
        } else if (c.isLetter()) {
            buffer.append(c);
            inDigits = false;
        } else {
            flush();
        }
    }
    flush();
}

} // namespace

QList<QString> HashedSentenceEmbedding::words(const QString &text)
{
    QString buffer;
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    wordsInto(text, buffer, spans);
    QList<QString> words;
    words.reserve(qsizetype(spans.size()));
    for (const auto &[start, length] : spans)
        words.append(buffer.mid(start, length));
    return words;
}

std::optional<SparseVector> HashedSentenceEmbedding::sparseVector(const QString &text) const
{
    // Scratch of this thread's own: a statement's lines come here by the hundred thousand.
    thread_local QString buffer;
    thread_local std::vector<std::pair<qsizetype, qsizetype>> list;
    wordsInto(text, buffer, list);
    if (list.empty())
        return std::nullopt;
    const auto *all = reinterpret_cast<const char16_t *>(buffer.utf16());

    // Every feature as (slot, signed weight); summed per slot below.
    thread_local std::vector<std::pair<int, int>> features;
    features.clear();
    const std::uint64_t mask = std::uint64_t(m_slots - 1);
    const auto add = [&](std::uint64_t hash, int weight) {
        features.emplace_back(int(hash & mask), (hash >> 63) ? -weight : weight);
    };
    const std::uint64_t wordBasis = step(fnvOffsetBasis, wordKind);
    const std::uint64_t pairBasis = step(fnvOffsetBasis, pairKind);
    const std::uint64_t gramBasis = step(fnvOffsetBasis, gramKind);

    thread_local std::vector<char16_t> bounded;
    for (size_t w = 0; w < list.size(); ++w) {
        const char16_t *units = all + list[w].first;
        const qsizetype size = list[w].second;
        add(hashUnits(wordBasis, units, size), wordWeight);
        if (w + 1 < list.size()) {
            std::uint64_t h = hashUnits(pairBasis, units, size);
            h = step(h, u' ');
            h = hashUnits(h, all + list[w + 1].first, list[w + 1].second);
            add(h, wordWeight);
        }
        bounded.assign(1, u'<');
        bounded.insert(bounded.end(), units, units + size);
        bounded.push_back(u'>');
        const qsizetype length = qsizetype(bounded.size());
        for (qsizetype n = 3; n <= 5; ++n) {
            for (qsizetype start = 0; start + n <= length; ++start)
                add(hashUnits(gramBasis, bounded.data() + start, n), gramWeight);
        }
    }
    std::sort(features.begin(), features.end());

    SparseVector result;
    // Room for one more entry, which the caller may add.
    result.index.reserve(features.size() + 1);
    result.value.reserve(features.size() + 1);
    double squares = 0;
    for (size_t i = 0; i < features.size();) {
        const int slot = features[i].first;
        int sum = 0;
        for (; i < features.size() && features[i].first == slot; ++i)
            sum += features[i].second;
        if (sum == 0)
            continue;
        const double magnitude = std::log1p(double(sum < 0 ? -sum : sum));
        result.index.push_back(slot);
        result.value.push_back(sum < 0 ? -magnitude : magnitude);
        squares += magnitude * magnitude;
    }
    // Opposite signs can cancel every slot; the zero vector is then the honest answer.
    if (squares > 0) {
        const double length = std::sqrt(squares);
        for (double &v : result.value)
            v /= length;
    }
    return result;
}

std::optional<std::vector<double>> HashedSentenceEmbedding::vector(const QString &text) const
{
    const std::optional<SparseVector> sparse = sparseVector(text);
    if (!sparse)
        return std::nullopt;
    std::vector<double> values(size_t(m_slots), 0.0);
    for (size_t i = 0; i < sparse->index.size(); ++i)
        values[size_t(sparse->index[i])] = sparse->value[i];
    return values;
}
