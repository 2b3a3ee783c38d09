#pragma once

#include "categorization/CategorizationSource.h"
#include "model/TransactionCategory.h"
#include "model/TransactionSubcategory.h"

#include <QList>
#include <QMap>

#include <array>
#include <bitset>
#include <optional>

// The classifier's probability of each category it scored, held in place: a line's
// result is made for every line of a statement, on several threads at once, and asks
// nothing of the heap. Iterated in the categories' declaration order.
class CategoryProbabilities
{
public:
    static constexpr size_t capacity = 0
#define TILLWISE_CATEGORY(c, ...) +1
#include "model/TransactionCategory.inc"
#undef TILLWISE_CATEGORY
        ;

    CategoryProbabilities() = default;
    // Of every category of the map.
    CategoryProbabilities(const QMap<TransactionCategory, float> &probabilities);

    void set(TransactionCategory category, float probability);
    std::optional<float> value(TransactionCategory category) const;
    qsizetype size() const { return qsizetype(m_present.count()); }
    template<typename F>
    void forEach(F &&f) const
    {
        for (size_t i = 0; i < capacity; ++i) {
            if (m_present.test(i))
                f(TransactionCategory(i), m_values[i]);
        }
    }

    bool operator==(const CategoryProbabilities &other) const;

private:
    std::array<float, capacity> m_values {};
    std::bitset<capacity> m_present;
};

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
                         std::optional<CategoryProbabilities> allProbabilities = std::nullopt);

    TransactionCategory category;
    std::optional<TransactionSubcategory> subcategory;
    float confidence;
    CategorizationSource source;
    // The classifier's probability per category; absent for every other source.
    std::optional<CategoryProbabilities> allProbabilities;

    // Confidence of at least 0.7.
    bool isHighConfidence() const;
    // Up to three other categories of allProbabilities, most probable first.
    QList<Alternative> alternatives() const;

    bool operator==(const CategorizationResult &) const = default;
};
