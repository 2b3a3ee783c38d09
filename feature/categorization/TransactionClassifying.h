#pragma once

#include "categorization/CategorizationResult.h"
#include "model/Transaction.h"

#include <memory>
#include <optional>

// What the cascade asks of the on-device classifier: a prediction (source mlModel,
// with its probabilities) or none when no model, embedding or prediction is available.
class TransactionClassifying
{
public:
    // What a run of lines keeps between predictions, so that a line like one before it
    // costs less; never a different answer. One thread at a time.
    class Memo
    {
    public:
        virtual ~Memo() = default;
    };

    virtual ~TransactionClassifying() = default;
    virtual std::optional<CategorizationResult> categorize(const Transaction &transaction) = 0;
    virtual bool isModelLoaded() const = 0;
    // Whether categorize() may run on several threads at once; if not, callers take turns.
    virtual bool isThreadSafe() const { return false; }

    // A memo for categorizeRemembering(); one that keeps nothing unless the classifier
    // has a use for one.
    virtual std::unique_ptr<Memo> makeMemo() const { return std::make_unique<Memo>(); }
    // categorize(), with a memo of this classifier's makeMemo().
    virtual std::optional<CategorizationResult> categorizeRemembering(const Transaction &transaction, Memo &memo)
    {
        (void)memo;
        return categorize(transaction);
    }
};
