/*
 * Holds the outcome of a categorisation and derives its runners-up. Probabilities sit in an array
 * indexed by category, with a bit per slot telling a stored 0 from a category never scored;
 * alternatives() walks those slots, leaves out the chosen category and ranks the rest.
 */
#include "categorization/CategorizationResult.h"

#include <algorithm>
#include <cmath>

CategoryProbabilities::CategoryProbabilities(const QMap<TransactionCategory, float> &probabilities)
{
    for (auto it = probabilities.cbegin(); it != probabilities.cend(); ++it)
        set(it.key(), it.value());
}

void CategoryProbabilities::set(TransactionCategory category, float probability)
{
    const auto i = size_t(category);
    // A value outside the enum is dropped here, since it would write past the array.
    if (i >= capacity)
        return;
    m_values[i] = probability;
    m_present.set(i);
}

std::optional<float> CategoryProbabilities::value(TransactionCategory category) const
{
    const auto i = size_t(category);
    return i < capacity && m_present.test(i) ? std::optional<float>(m_values[i]) : std::nullopt;
}

bool CategoryProbabilities::operator==(const CategoryProbabilities &other) const
{
    if (m_present != other.m_present)
        return false;
    // A stored NaN equals nothing, so a set holding one differs even from its own copy.
    for (size_t i = 0; i < capacity; ++i) {
        if (m_present.test(i) && !(m_values[i] == other.m_values[i]))
            return false;
    }
    return true;
}

// NaN is tested first because its comparisons are all false and clamp would pass it through. The
// limit holds at construction only, as the field is public.
CategorizationResult::CategorizationResult(TransactionCategory category,
                                           std::optional<TransactionSubcategory> subcategory, float confidence,
                                           CategorizationSource source,
                                           std::optional<CategoryProbabilities> allProbabilities)
    : category(category)
    , subcategory(subcategory)
    , confidence(std::isnan(confidence) ? 0.0f : std::clamp(confidence, 0.0f, 1.0f))
    , source(source)
    , allProbabilities(std::move(allProbabilities))
{
}

bool CategorizationResult::isHighConfidence() const
{
    // The float literal matters: 0.7f is slightly below the double 0.7, so a confidence of exactly
    // 0.7f would fail against the latter.
    return confidence >= 0.7f;
}

QList<CategorizationResult::Alternative> CategorizationResult::alternatives() const
{
    QList<Alternative> others;
    if (!allProbabilities)
        return others;
    others.reserve(allProbabilities->size());
    allProbabilities->forEach([&](TransactionCategory other, float probability) {
        if (other != category)
            others.append({other, probability});
    });
    // A probability that is not a number sorts last, so the order stays well defined.
    const auto rank = [](float p) { return std::isnan(p) ? -INFINITY : p; };
    // Being stable, the sort leaves equal probabilities in the categories' declaration order.
    std::stable_sort(others.begin(), others.end(), [&](const Alternative &a, const Alternative &b) {
        return rank(a.probability) > rank(b.probability);
    });
    if (others.size() > 3)
        others.resize(3);
    return others;
}
