#pragma once

#include "platform/SentenceEmbedding.h"

#include <QStringView>

#include <cstdint>

// Our sentence embedding: 512 values (or another power of two) from hashed features of
// the folded text (case and diacritics folded, ß as ss, every digit run read as one "0"):
// words, word pairs and the character 3- to 5-grams of each word between boundary marks.
// Each feature is hashed with FNV-1a 64 over its UTF-16 code units written little-endian;
// the low bits pick the slot, the top bit the sign. A slot holds sign(s)·log(1+|s|) of
// its signed count, and the vector is scaled to length 1. The same text gives the same
// bits everywhere: no locale, no std::hash, no threads. A text without a letter or digit
// gives none. More slots mean fewer features sharing one: a model over them tells more
// names apart, at the price of a larger weight table.
class HashedSentenceEmbedding final : public SentenceEmbedding
{
public:
    static constexpr int vectorDimension = 512;
    static const QString embeddingIdentifier;  // of the 512-value form

    // `slots` must be a power of two, at least 16.
    explicit HashedSentenceEmbedding(int slots = vectorDimension);
    // "tillwise.hashed-ngrams.<slots>.v1"
    static QString identifierFor(int slots);

    QString identifier() const override { return m_identifier; }
    int dimension() const override { return m_slots; }
    std::optional<std::vector<double>> vector(const QString &text) const override;
    std::optional<SparseVector> sparseVector(const QString &text) const override;

    // The hash behind the slots, exposed for the golden-value test.
    static std::uint64_t fnv1a64(QStringView text, std::uint64_t basis = fnvOffsetBasis);
    static constexpr std::uint64_t fnvOffsetBasis = 14695981039346656037ull;
    // The folded word sequence the features come from.
    static QList<QString> words(const QString &text);

private:
    int m_slots;
    QString m_identifier;
};
