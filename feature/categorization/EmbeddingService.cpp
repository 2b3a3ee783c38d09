/*
 * Builds the classifier's numeric input from a transaction or a plain text. For a transaction the
 * counterparty is normalised, joined with description and communication, reduced by
 * ClassifierText, embedded sparsely and followed by one entry for the direction of the amount. The
 * dense form is unpacked from that sparse one, so both always hold the same values. The embed()
 * functions take a shorter path, without normalisation, ClassifierText or direction. The text
 * steps are static and need no embedding; whatever embeds gives none when the embedding is null or
 * yields nothing for the text.
 */
#include "categorization/EmbeddingService.h"

#include "categorization/ClassifierText.h"

#include "model/MerchantNormalizationService.h"
#include "core/UnicodeText.h"
#include "core/Trim.h"
#include "platform/HashedSentenceEmbedding.h"

#include <QStringList>

namespace {

// The counterparty is used as it comes, since both callers have already trimmed or normalised it;
// the other two parts are trimmed here. A part that is empty after that leaves no separator
// behind: "ACME", "  " and "ref 1" give "ACME | ref 1".
QString joined(const std::optional<QString> &counterparty, const QString &description,
               const std::optional<QString> &communication)
{
    const QString trimmedDescription = trimmedPlatform(description);
    const QString trimmedCommunication = communication ? trimmedPlatform(*communication) : QString();
    const QString *parts[] = {counterparty ? &*counterparty : nullptr, &trimmedDescription, &trimmedCommunication};
    // One string, made once: this runs for every line of a statement.
    QString out;
    // The 6 is room for two separators of three characters each, the most that three parts can
    // need.
    out.reserve((counterparty ? counterparty->size() : 0) + trimmedDescription.size() + trimmedCommunication.size() + 6);
    for (const QString *part : parts) {
        if (!part || part->isEmpty())
            continue;
        if (!out.isEmpty())
            out += QLatin1String(" | ");
        out += *part;
    }
    return out;
}

} // namespace

const QString EmbeddingService::directionSuffix = QStringLiteral("+direction.v1");

EmbeddingService::EmbeddingService() : m_embedding(std::make_shared<HashedSentenceEmbedding>(embeddingDimension)) {}

EmbeddingService::EmbeddingService(std::shared_ptr<const SentenceEmbedding> embedding)
    : m_embedding(std::move(embedding))
{
}

// A change to the embedding, to ClassifierText or to the direction input has to show in its own
// part of this string, or inputs made in different ways would share one identifier.
QString EmbeddingService::embeddingIdentifier() const
{
    return m_embedding ? m_embedding->identifier() + ClassifierText::identifierSuffix + directionSuffix : QString();
}

std::optional<std::vector<float>> EmbeddingService::embed(const QString &text) const
{
    if (!m_embedding)
        return std::nullopt;
    const auto values = m_embedding->vector(text);
    if (!values)
        return std::nullopt;
    std::vector<float> result;
    result.reserve(values->size());
    for (double v : *values)
        result.push_back(float(v));
    return result;
}

// Embeds the counterparty as written, only trimmed; embedForModel() uses its normalised name
// instead.
std::optional<std::vector<float>> EmbeddingService::embed(const Transaction &transaction) const
{
    return embed(transactionText(transaction));
}

// Spreads the entries over a zeroed vector of 8194 values, so every index must be below
// modelInputDimension. Values are assigned, not summed: if an index came twice, the later value
// would stand.
std::vector<float> EmbeddingService::dense(const SparseInput &input)
{
    std::vector<float> values(size_t(modelInputDimension), 0.0f);
    for (size_t i = 0; i < input.index.size(); ++i)
        values[size_t(input.index[i])] = input.value[i];
    return values;
}

std::optional<std::vector<float>> EmbeddingService::embedForModel(const Transaction &transaction) const
{
    const auto input = sparseForModel(transaction);
    if (!input)
        return std::nullopt;
    return dense(*input);
}

std::optional<std::vector<float>> EmbeddingService::embedForModel(const QString &text) const
{
    const auto input = sparseForModel(text);
    if (!input)
        return std::nullopt;
    return dense(*input);
}

// Both direction indexes (8192 and 8193) lie past the word slots 0 to 8191, so appending the entry
// last keeps the indexes ascending.
void EmbeddingService::addDirection(SparseInput &input, const Decimal &amount)
{
    if (amount.isZero())
        return;
    // The words are a unit vector: a direction of weight 1 counts as much as all of them.
    input.index.push_back(amount.isNegative() ? moneyOutInput : moneyInInput);
    input.value.push_back(1.0f);
}

std::optional<EmbeddingService::SparseInput> EmbeddingService::sparse(const QString &text) const
{
    if (!m_embedding)
        return std::nullopt;
    auto values = m_embedding->sparseVector(text);
    if (!values)
        return std::nullopt;
    // The indexes are moved out of `values`, which is a local copy; only its value list is read
    // after this.
    SparseInput result;
    // With room for the direction entry of addDirection().
    result.index = std::move(values->index);
    result.index.reserve(result.index.size() + 1);
    result.value.reserve(values->value.size() + 1);
    for (double v : values->value)
        result.value.push_back(float(v));
    return result;
}

std::optional<EmbeddingService::SparseInput> EmbeddingService::sparseForModel(const Transaction &transaction) const
{
    return sparseForModelText(modelTextOf(transaction), transaction.amount());
}

// Only the counterparty goes through normalizeText() here, while sparseForModel() of a plain text
// passes the whole text through it.
QString EmbeddingService::modelTextOf(const Transaction &transaction, QHash<QString, QString> *names)
{
    return modelText(normalizedTransactionText(transaction, names));
}

// For callers that already hold the result of modelTextOf(): the text is embedded as given,
// without normalising it or applying ClassifierText again.
std::optional<EmbeddingService::SparseInput> EmbeddingService::sparseForModelText(const QString &modelText,
                                                                                  const Decimal &amount) const
{
    auto input = sparse(modelText);
    if (input)
        addDirection(*input, amount);
    return input;
}

std::optional<EmbeddingService::SparseInput> EmbeddingService::sparseForModel(const QString &text) const
{
    return sparse(modelText(normalizeText(text)));
}

QString EmbeddingService::modelText(const QString &text)
{
    // A line of nothing but bank wording keeps its words: the model answers it with
    // no preference rather than not at all.
    const QString words = ClassifierText::of(text);
    return words.isEmpty() ? text : words;
}

QString EmbeddingService::transactionText(const Transaction &transaction)
{
    std::optional<QString> counterparty;
    if (transaction.counterparty())
        counterparty = trimmedPlatform(*transaction.counterparty());
    return joined(counterparty, transaction.description(), transaction.communication());
}

QString EmbeddingService::normalizedTransactionText(const Transaction &transaction, QHash<QString, QString> *names)
{
    std::optional<QString> counterparty;
    if (const std::optional<QString> &raw = transaction.counterparty()) {
        // The cache is keyed by the raw counterparty, before any trimming or folding, so a
        // repeated spelling skips the whole normalisation. It belongs to the caller and is changed
        // here without a lock, so threads must not share one.
        if (!names) {
            counterparty = normalizeText(*raw);
        } else if (const auto known = names->constFind(*raw); known != names->cend()) {
            counterparty = *known;
        } else {
            counterparty = normalizeText(*raw);
            names->insert(*raw, *counterparty);
        }
    }
    return joined(counterparty, transaction.description(), transaction.communication());
}

QString EmbeddingService::normalizeText(const QString &text)
{
    const QString trimmed = trimmedPlatform(foldDiacritics(text));
    if (trimmed.isEmpty())
        return trimmed;
    // The merchant name may bring diacritics of its own, so folding the input alone would not be
    // enough.
    const QString name = uppercasedRoot(foldDiacritics(MerchantNormalizationService::normalize(trimmed)));
    return name.isEmpty() ? trimmed : name;
}

namespace {

bool isAsciiText(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

} // namespace

QString EmbeddingService::foldDiacritics(const QString &text)
{
    // Returning `text` itself shares its storage; going through the view overload would build a
    // new string even for ASCII.
    return isAsciiText(text) ? text : foldDiacritics(QStringView(text));
}

QString EmbeddingService::foldDiacritics(QStringView text)
{
    // Plain ASCII has nothing to fold: skip the decomposition.
    if (isAsciiText(text))
        return text.toString();
    // Decomposing splits "é" into "e" and a combining accent, and the loop then drops the accent,
    // so "Café" becomes "Cafe". A letter without a decomposition, such as "ø", stays as it is.
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            folded.append(c);
    }
    // Decomposing also splits characters that lose no mark, such as Hangul syllables; composing
    // again restores them.
    return folded.normalized(QString::NormalizationForm_C);
}
