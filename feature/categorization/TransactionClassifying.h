#pragma once

#include "categorization/CategorizationResult.h"
#include "model/Transaction.h"

#include <optional>

// What the cascade asks of the on-device classifier: a prediction (source mlModel,
// with its probabilities) or none when no model, embedding or prediction is available.
class TransactionClassifying
{
public:
    virtual ~TransactionClassifying() = default;
    virtual std::optional<CategorizationResult> categorize(const Transaction &transaction) = 0;
    virtual bool isModelLoaded() const = 0;
    // Whether categorize() may run on several threads at once; if not, callers take turns.
    virtual bool isThreadSafe() const { return false; }
};
