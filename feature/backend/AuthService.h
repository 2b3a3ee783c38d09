#pragma once

#include "backend/SupabaseClientProviding.h"

#include <QFuture>
#include <QObject>
#include <QUuid>

#include <functional>
#include <optional>

class SettingsStore;

// Where the account stands.
struct AuthState
{
    enum class Kind { authenticated, unknown, anonymous, signedOut };
    Kind kind = Kind::unknown;
    QUuid userId;  // authenticated only

    bool operator==(const AuthState &) const = default;
};

// The sign-in failures this service names, with their localised texts.
struct AuthError
{
    enum class Kind { signInFailed, invalidCredential, sessionExpired };
    Kind kind = Kind::invalidCredential;
    QString underlying;  // signInFailed: the wrapped failure's text

    QString description() const;
};

// The platform's completed sign-in (an OpenID Connect ID token). This system has no
// Sign in with Apple: only tests fill one.
class IdTokenProvider
{
public:
    virtual ~IdTokenProvider() = default;
    virtual std::optional<QByteArray> identityToken() const = 0;
};

// The account state of the window: signed in (and as whom), working without an
// account, or signed out, with the flags "hasChosenAuthPath", "hasCompletedOnboarding"
// and "isAnonymousUser". Everything the backend does goes through the client. Sign-out
// always ends the session here, whatever the backend answers; a kept session that the
// keyring would not remove is named by signOutProblem(). The nonce is a secret
// until used: never logged. GUI thread; the client and settings must outlive it.
class AuthService : public QObject
{
    Q_OBJECT

public:
    AuthService(SupabaseClientProviding &client, SettingsStore &settings, bool restoresWithoutChoice,
                QObject *parent = nullptr);

    AuthState state() const { return m_state; }
    bool isAuthenticated() const { return m_state.kind == AuthState::Kind::authenticated; }
    std::optional<QUuid> currentUserId() const;
    bool isAnonymous() const { return m_state.kind == AuthState::Kind::anonymous; }
    bool hasChosenAuthPath() const { return m_hasChosenAuthPath; }
    bool hasCompletedOnboarding() const { return m_hasCompletedOnboarding; }

    void completeOnboarding();
    void continueWithoutAccount();
    // Settles the state from the stored session; never fails.
    QFuture<void> restoreSession();
    // A fresh 32-character nonce is kept; answers its SHA-256 for the sign-in request.
    QString prepareSignInWithAppleNonce();
    // Signs in with the provider's ID token and the prepared nonce. Fails with
    // invalidCredential (no token, not UTF-8, no nonce: no backend call) or with the
    // backend's own failure; state and nonce then stay as they were.
    QFuture<BackendResult<AuthResult>> signIn(const IdTokenProvider &authorization);
    // Signed out afterwards in every case. When the session kept on this computer could
    // not be removed, signOutProblem() says so (the client never uses it again).
    QFuture<void> signOut();
    // The localised text of the last sign-out's failure to remove the kept session; none
    // after a clean sign-out or a sign-in.
    std::optional<QString> signOutProblem() const { return m_signOutProblem; }
    // Deletes the account, then signs out; a failure changes nothing.
    QFuture<BackendResult<BackendDone>> deleteAccount();

    // Told the new user after a sign-in and none after a sign-out or deletion.
    std::function<void(std::optional<QUuid>)> onIdentityChanged;

    // `length` characters from "0123456789ABCDEFGHIJKLMNOPQRSTUVXYZabcdefghijklmnopqrstuvwxyz-._"
    // (64, so a random byte modulo 64 is unbiased), from the system's secure generator.
    static QString randomNonceString(int length);
    // Lower-case hexadecimal SHA-256 of the UTF-8 bytes.
    static QString sha256(const QString &text);

    static constexpr const char *chosenAuthPathKey = "hasChosenAuthPath";
    static constexpr const char *completedOnboardingKey = "hasCompletedOnboarding";
    static constexpr const char *anonymousUserKey = "isAnonymousUser";

Q_SIGNALS:
    void stateChanged();
    void flagsChanged();

private:
    void setState(AuthState state);
    void setHasChosenAuthPath(bool chosen);
    void setHasCompletedOnboarding(bool completed);
    void resetAfterSignOut();

    SupabaseClientProviding &m_client;
    SettingsStore &m_settings;
    bool m_restoresWithoutChoice;
    AuthState m_state;
    bool m_hasChosenAuthPath = false;
    bool m_hasCompletedOnboarding = false;
    std::optional<QString> m_currentNonce;
    std::optional<QString> m_signOutProblem;
};
