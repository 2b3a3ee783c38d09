#pragma once

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

// The classifier's input: one feature "embeddings", 4096 float32 values (shape [1, 4096]).
class NorraClassifierInput
{
public:
    explicit NorraClassifierInput(std::vector<float> embeddings) : m_embeddings(std::move(embeddings)) {}

    const std::vector<float> &embeddings() const { return m_embeddings; }
    void setEmbeddings(std::vector<float> embeddings) { m_embeddings = std::move(embeddings); }

    QSet<QString> featureNames() const;
    // The values for "embeddings"; nothing for any other name.
    std::optional<std::vector<float>> featureValue(const QString &name) const;

private:
    std::vector<float> m_embeddings;
};
