#pragma once

#include "backend/Contribution.h"

#include <QUuid>

#include <functional>
#include <optional>

// What the transaction store asks of the service that shares category corrections:
// who is signed in, and hand over one contribution. Both may finish later; answers come
// on the GUI thread. Failures stay with the service: the store is never told.
class ContributionSubmitting
{
public:
    virtual ~ContributionSubmitting() = default;
    // Answers the signed-in user's id, or none.
    virtual void currentUserId(std::function<void(std::optional<QUuid>)> answer) = 0;
    virtual void submit(const Contribution &contribution) = 0;
};

// Until the backend client exists: nobody is signed in, so nothing is ever sent.
class NoContributionService final : public ContributionSubmitting
{
public:
    void currentUserId(std::function<void(std::optional<QUuid>)> answer) override { answer(std::nullopt); }
    void submit(const Contribution &) override {}
};
