#pragma once

#include <QString>

#include <optional>
#include <vector>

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
};
