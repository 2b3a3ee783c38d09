#include "categorization/CategorizationResult.h"

#include <algorithm>
#include <cmath>

CategorizationResult::CategorizationResult(TransactionCategory category,
                                           std::optional<TransactionSubcategory> subcategory, float confidence,
                                           CategorizationSource source,
                                           std::optional<QMap<TransactionCategory, float>> allProbabilities)
    : category(category)
    , subcategory(subcategory)
    , confidence(std::isnan(confidence) ? 0.0f : std::clamp(confidence, 0.0f, 1.0f))
    , source(source)
    , allProbabilities(std::move(allProbabilities))
{
}

bool CategorizationResult::isHighConfidence() const
{
    return confidence >= 0.7f;
}

QList<CategorizationResult::Alternative> CategorizationResult::alternatives() const
{
    QList<Alternative> others;
    if (!allProbabilities)
        return others;
    for (auto it = allProbabilities->cbegin(); it != allProbabilities->cend(); ++it) {
        if (it.key() != category)
            others.append({it.key(), it.value()});
    }
    // A probability that is not a number sorts last, so the order stays well defined.
    const auto rank = [](float p) { return std::isnan(p) ? -INFINITY : p; };
    std::stable_sort(others.begin(), others.end(), [&](const Alternative &a, const Alternative &b) {
        return rank(a.probability) > rank(b.probability);
    });
    if (others.size() > 3)
        others.resize(3);
    return others;
}
