#pragma once

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

// The classifier's output: one feature "probabilities", one value per output category
// in the order of MLCategorizationService::outputCategories().
class NorraClassifierOutput
{
public:
    explicit NorraClassifierOutput(std::vector<float> probabilities) : m_probabilities(std::move(probabilities)) {}

    const std::vector<float> &probabilities() const { return m_probabilities; }

    QSet<QString> featureNames() const;
    // The values for "probabilities"; nothing for any other name.
    std::optional<std::vector<float>> featureValue(const QString &name) const;

private:
    std::vector<float> m_probabilities;
};
