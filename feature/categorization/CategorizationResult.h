#pragma once

#include "categorization/CategorizationSource.h"
#include "model/TransactionCategory.h"
#include "model/TransactionSubcategory.h"

#include <QList>
#include <QMap>

#include <optional>

// The outcome of one categorisation: what was chosen, how sure the deciding step
// is and which step decided. In memory only.
class CategorizationResult
{
public:
    struct Alternative
    {
        TransactionCategory category;
        float probability;

        bool operator==(const Alternative &) const = default;
    };

    // Keeps the fields as given, except that the confidence is limited to 0...1;
    // a confidence that is not a number becomes 0.
    CategorizationResult(TransactionCategory category, std::optional<TransactionSubcategory> subcategory,
                         float confidence, CategorizationSource source,
                         std::optional<QMap<TransactionCategory, float>> allProbabilities = std::nullopt);

    TransactionCategory category;
    std::optional<TransactionSubcategory> subcategory;
    float confidence;
    CategorizationSource source;
    // The classifier's probability per category; absent for every other source.
    std::optional<QMap<TransactionCategory, float>> allProbabilities;

    // Confidence of at least 0.7.
    bool isHighConfidence() const;
    // Up to three other categories of allProbabilities, most probable first.
    QList<Alternative> alternatives() const;

    bool operator==(const CategorizationResult &) const = default;
};
