#include "categorization/NorraClassifierOutput.h"

#include "categorization/NorraClassifier.h"

QSet<QString> NorraClassifierOutput::featureNames() const
{
    return {NorraClassifier::outputName()};
}

std::optional<std::vector<float>> NorraClassifierOutput::featureValue(const QString &name) const
{
    if (name != NorraClassifier::outputName())
        return std::nullopt;
    return m_probabilities;
}
