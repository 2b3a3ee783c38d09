#pragma once

#include "stores/ReviewGate.h"

#include <memory>

class SettingsStore;
class UsageAnalytics;

// Decides whether the moment has come to ask for a rating: never asked before
// ("onboarding_review_requested"), at least 3 active days and at least 25 transactions.
// This system has no rating prompt, so a met gate is only logged (category
// "ReviewRequest", debug): the answer is always false. GUI thread.
class ReviewRequestService final : public ReviewGate
{
public:
    static constexpr const char *requestedKey = "onboarding_review_requested";
    static constexpr int minimumActiveDays = 3;
    static constexpr qint64 minimumTransactions = 25;

    ReviewRequestService(SettingsStore &settings, std::shared_ptr<const UsageAnalytics> analytics);

    bool requestReviewIfEligible(qint64 transactionCount);
    void requestReviewIfAppropriate(qint64 transactionCount) override { requestReviewIfEligible(transactionCount); }
    bool hasRequestedReview() const;
    void resetReviewRequest();

private:
    SettingsStore &m_settings;
    std::shared_ptr<const UsageAnalytics> m_analytics;
};
