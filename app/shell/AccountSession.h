#pragma once

#include <QObject>
#include <QString>

#include <optional>

// The user's account with the hosted backend, as the settings window drives it. There
// is no Sign in with Apple on this system, so the texts for builds without it apply.
// The program's account service comes with the backend services; until then the
// stand-in is signed out. GUI thread.
class AccountSession : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    virtual bool isAuthenticated() const = 0;
    // Settles the state from the stored session; reports nothing.
    virtual void restoreSession() = 0;
    virtual void signOut() = 0;
    // What the last sign-out could not do here (the kept session not removed), as the
    // user reads it; none when it went cleanly.
    virtual std::optional<QString> signOutProblem() const { return std::nullopt; }
    // Sign in with Apple: never available here.
    static constexpr bool hasSignInWithAppleEntitlement = false;

Q_SIGNALS:
    void stateChanged();
};
