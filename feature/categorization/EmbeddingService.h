#pragma once

#include "model/Transaction.h"
#include "platform/SentenceEmbedding.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// Turns a transaction's text into the classifier's input vector. Immutable after
// creation and safe from any thread; the merchant-name cache behind normalizeText()
// is process-wide and guards itself.
class EmbeddingService
{
public:
    // The slots of our embedding behind the classifier: enough that the features of
    // unlike names seldom share one.
    static constexpr int embeddingDimension = 8192;
    // After the words, the direction of the money: one input for money in, one for
    // money out, none at a zero amount. The words alone cannot tell a salary or a
    // refund from a purchase at the same name.
    static constexpr int moneyInInput = embeddingDimension;
    static constexpr int moneyOutInput = embeddingDimension + 1;
    static constexpr int modelInputDimension = embeddingDimension + 2;

    // Our own sentence embedding unless another is given; a null one makes the service
    // unavailable (every embed gives none).
    EmbeddingService();
    explicit EmbeddingService(std::shared_ptr<const SentenceEmbedding> embedding);

    bool isAvailable() const { return m_embedding != nullptr; }
    // The identifier of the model input: the embedding's over ClassifierText, with the
    // direction of the money; empty when unavailable.
    QString embeddingIdentifier() const;

    std::optional<std::vector<float>> embed(const QString &text) const;
    std::optional<std::vector<float>> embed(const Transaction &transaction) const;
    // The classifier's input (modelInputDimension values): the embedding of
    // ClassifierText of the normalised text and the direction of the amount. A text
    // alone has no direction.
    std::optional<std::vector<float>> embedForModel(const Transaction &transaction) const;
    std::optional<std::vector<float>> embedForModel(const QString &text) const;
    // The classifier's input by its non-zero values at ascending indexes: the same
    // values as embedForModel(), without the zeros of a wide vector.
    struct SparseInput
    {
        std::vector<int> index;
        std::vector<float> value;
    };
    std::optional<SparseInput> sparseForModel(const Transaction &transaction) const;
    std::optional<SparseInput> sparseForModel(const QString &text) const;
    // What sparseForModel() of a transaction is made of: the text (modelText() of the
    // normalised transaction text) and the amount's direction. `names` (none: not kept)
    // holds normalizeText() of the counterparties met before and takes the new ones.
    static QString modelTextOf(const Transaction &transaction, QHash<QString, QString> *names = nullptr);
    std::optional<SparseInput> sparseForModelText(const QString &modelText, const Decimal &amount) const;

    // Counterparty, description, communication: trimmed, the empty ones left out,
    // joined by " | ".
    static QString transactionText(const Transaction &transaction);
    // The same with the counterparty replaced by normalizeText() of it (from `names`
    // when it holds it, as modelTextOf() has it).
    static QString normalizedTransactionText(const Transaction &transaction, QHash<QString, QString> *names = nullptr);
    // Diacritics folded, trimmed, the merchant name of it (diacritics folded again,
    // upper case), or the trimmed text when that name is empty.
    static QString normalizeText(const QString &text);
    // ClassifierText of the text, or the text itself when no word is left.
    static QString modelText(const QString &text);
    // Diacritics removed, case and everything else kept; no locale.
    static QString foldDiacritics(QStringView text);
    // The same; plain ASCII is given back shared, without a copy.
    static QString foldDiacritics(const QString &text);

    // Tells models that see the direction of the money apart from models that do not.
    static const QString directionSuffix;

private:
    std::optional<SparseInput> sparse(const QString &text) const;
    static std::vector<float> dense(const SparseInput &input);
    static void addDirection(SparseInput &input, const Decimal &amount);

    std::shared_ptr<const SentenceEmbedding> m_embedding;
};
