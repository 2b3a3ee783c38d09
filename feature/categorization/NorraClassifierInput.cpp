/*
 * Exposes the embedding values by feature name, answering only to the name that NorraClassifier
 * declares as its input.
 */
#include "categorization/NorraClassifierInput.h"

#include "categorization/NorraClassifier.h"

QSet<QString> NorraClassifierInput::featureNames() const
{
    return {NorraClassifier::inputName()};
}

std::optional<std::vector<float>> NorraClassifierInput::featureValue(const QString &name) const
{
    if (name != NorraClassifier::inputName())
        return std::nullopt;
    return m_embeddings;
}
