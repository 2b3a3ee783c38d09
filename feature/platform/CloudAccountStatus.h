#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The state of the user's cloud account, as the cloud service answers it. Linux has no
// such account: UnavailableCloudAccountStatus always answers "no account", consistent
// with the unavailable cloud mirror. GUI thread; the answer may come later, on it.
class CloudAccountStatus : public QObject
{
    Q_OBJECT

public:
    enum class Status { available, noAccount, restricted, temporarilyUnavailable, couldNotDetermine };
    struct Answer
    {
        Status status = Status::couldNotDetermine;
        QString error;  // the request's own failure text, already localised; empty when it answered
    };
    using Completion = std::function<void(const Answer &)>;

    using QObject::QObject;
    // Calls `done` exactly once.
    virtual void requestStatus(Completion done) = 0;

Q_SIGNALS:
    // The account on this machine changed (signed in or out).
    void accountChanged();
};

class UnavailableCloudAccountStatus final : public CloudAccountStatus
{
public:
    using CloudAccountStatus::CloudAccountStatus;
    void requestStatus(Completion done) override { done({Status::noAccount, {}}); }
};

// For tests: answers with what it is given, at once or when released.
class FakeCloudAccountStatus final : public CloudAccountStatus
{
public:
    using CloudAccountStatus::CloudAccountStatus;
    Answer answer{Status::available, {}};
    bool holdAnswers = false;
    void requestStatus(Completion done) override
    {
        if (holdAnswers)
            m_pending = std::move(done);
        else
            done(answer);
    }
    void release()
    {
        if (auto done = std::exchange(m_pending, nullptr))
            done(answer);
    }
    void announceAccountChange() { Q_EMIT accountChanged(); }

private:
    Completion m_pending;
};
