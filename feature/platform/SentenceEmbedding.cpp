#include "platform/SentenceEmbedding.h"

SentenceEmbedding::~SentenceEmbedding() = default;

std::optional<SparseVector> SentenceEmbedding::sparseVector(const QString &text) const
{
    const std::optional<std::vector<double>> dense = vector(text);
    if (!dense)
        return std::nullopt;
    SparseVector sparse;
    for (size_t i = 0; i < dense->size(); ++i) {
        if ((*dense)[i] != 0.0) {
            sparse.index.push_back(int(i));
            sparse.value.push_back((*dense)[i]);
        }
    }
    return sparse;
}
