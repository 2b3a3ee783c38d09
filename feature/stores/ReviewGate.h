#pragma once

#include <QtGlobal>

// Asked after an import inserted rows, with the ledger's size; decides on its own
// whether to ask the user for a rating. GUI thread; the answer is not used.
class ReviewGate
{
public:
    virtual ~ReviewGate() = default;
    virtual void requestReviewIfAppropriate(qint64 transactionCount) = 0;
};

// Until the review gate exists: never asks.
class NoReviewGate final : public ReviewGate
{
public:
    void requestReviewIfAppropriate(qint64) override {}
};
