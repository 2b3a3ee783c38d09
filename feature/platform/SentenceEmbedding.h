#pragma once

#include <QString>

#include <optional>
#include <vector>

// The non-zero values of a vector, by ascending index.
struct SparseVector
{
    std::vector<int> index;
    std::vector<double> value;
};

// A sentence embedding: one fixed-length vector per text. Implementations are
// immutable and safe to use from any thread.
class SentenceEmbedding
{
public:
    virtual ~SentenceEmbedding();

    // Names the vector space; a model trained on one embedding refuses another.
    virtual QString identifier() const = 0;
    virtual int dimension() const = 0;
    // The vector of `text`, or none when the text has nothing to embed.
    virtual std::optional<std::vector<double>> vector(const QString &text) const = 0;
    // The same vector's non-zero values; the same bits as vector(). A wide embedding
    // gives them without filling its zeros.
    virtual std::optional<SparseVector> sparseVector(const QString &text) const;
};
