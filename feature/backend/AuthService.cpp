/*
 * Tracks whether the user is signed in, anonymous or signed out, and keeps that in step with the
 * backend client and the stored flags. At start, restoreSession settles the state from a kept
 * session or the anonymous flag. Signing in takes two steps in order: prepareSignInWithAppleNonce,
 * then signIn, which needs the nonce kept by the first. Sign-out and account deletion share one
 * reset. Backend replies are handled in continuations bound to this object, and state and flag
 * changes go through setters that signal only real changes.
 */
#include "backend/AuthService.h"

#include "core/SettingsStore.h"
#include "localization/L10n.h"

#include <QCryptographicHash>
#include <QLoggingCategory>
#include <QPointer>
#include <QPromise>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <memory>

Q_DECLARE_LOGGING_CATEGORY(authLog)

namespace {

// Exactly 64 characters (there is no capital W), so a byte modulo 64 picks each one equally often:
// 256 is 4 times 64.
constexpr QStringView nonceCharacters = u"0123456789ABCDEFGHIJKLMNOPQRSTUVXYZabcdefghijklmnopqrstuvwxyz-._";
static_assert(nonceCharacters.size() == 64);

QFuture<void> finishedVoid()
{
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

} // namespace

QString AuthError::description() const
{
    switch (kind) {
    case Kind::signInFailed:
        return L10n::error_auth_sign_in_failed(underlying);
    case Kind::sessionExpired:
        return L10n::error_auth_session_expired();
    case Kind::invalidCredential:
        // Leaves the switch for the return below, which also serves as the fallback the function
        // needs on every path.
        break;
    }
    return L10n::error_auth_invalid_credential();
}

AuthService::AuthService(SupabaseClientProviding &client, SettingsStore &settings, bool restoresWithoutChoice,
                         QObject *parent)
    : QObject(parent), m_client(client), m_settings(settings), m_restoresWithoutChoice(restoresWithoutChoice)
{
    m_hasChosenAuthPath = m_settings.boolValue(QLatin1String(chosenAuthPathKey));
    bool completed = m_settings.boolValue(QLatin1String(completedOnboardingKey));
    // Builds from before onboarding existed: a chosen path means it was done.
    if (!completed && m_hasChosenAuthPath) {
        m_settings.setBool(QLatin1String(completedOnboardingKey), true);
        completed = true;
    }
    m_hasCompletedOnboarding = completed;
}

std::optional<QUuid> AuthService::currentUserId() const
{
    // The id in the state counts only while authenticated; other states carry an empty one.
    return isAuthenticated() ? std::optional<QUuid>(m_state.userId) : std::nullopt;
}

void AuthService::setState(AuthState state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void AuthService::setHasChosenAuthPath(bool chosen)
{
    // The setting is written even when the value is unchanged; the signal is sent only on a
    // change.
    m_settings.setBool(QLatin1String(chosenAuthPathKey), chosen);
    if (m_hasChosenAuthPath != chosen) {
        m_hasChosenAuthPath = chosen;
        Q_EMIT flagsChanged();
    }
}

void AuthService::setHasCompletedOnboarding(bool completed)
{
    m_settings.setBool(QLatin1String(completedOnboardingKey), completed);
    if (m_hasCompletedOnboarding != completed) {
        m_hasCompletedOnboarding = completed;
        Q_EMIT flagsChanged();
    }
}

void AuthService::completeOnboarding()
{
    setHasCompletedOnboarding(true);
    // Finishing onboarding without a choice counts as choosing to go without an account; an
    // earlier choice is left alone.
    if (!m_hasChosenAuthPath)
        continueWithoutAccount();
}

void AuthService::continueWithoutAccount()
{
    setState({AuthState::Kind::anonymous, {}});
    setHasChosenAuthPath(true);
    // restoreSession reads this flag at a later start to tell an anonymous user from a signed-out
    // one.
    m_settings.setBool(QLatin1String(anonymousUserKey), true);
}

QFuture<void> AuthService::restoreSession()
{
    if (!m_hasChosenAuthPath && !m_restoresWithoutChoice) {
        setState({AuthState::Kind::signedOut, {}});
        return finishedVoid();
    }
    // QPromise can only be moved, and several continuations may be the one to finish it, so they
    // share it.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    const QPointer<AuthService> self(this);
    auto settleWithoutUser = [self, promise] {
        if (self) {
            const bool anonymous = self->m_settings.boolValue(QLatin1String(anonymousUserKey));
            self->setState({anonymous ? AuthState::Kind::anonymous : AuthState::Kind::signedOut, {}});
        }
        promise->finish();
    };
    // Asks for the session first and then for its user. If either is missing, the state falls back
    // to anonymous or signed out, and the returned future still finishes.
    m_client.restoreSession().then(this, [this, promise, settleWithoutUser](bool restored) {
        if (!restored)
            return settleWithoutUser();
        m_client.currentUserId().then(this, [this, promise, settleWithoutUser](const std::optional<QUuid> &id) {
            if (!id)
                return settleWithoutUser();
            setState({AuthState::Kind::authenticated, *id});
            // Reached when restoring was allowed without a choice; recording it lets the next
            // start restore without that permission.
            if (!m_hasChosenAuthPath)
                setHasChosenAuthPath(true);
            promise->finish();
        });
    });
    return promise->future();
}

// Keeps the raw nonce for signIn and returns only its hash, which goes into the Apple request; the
// backend can then hash the raw one and compare it with the token. A second call replaces the
// nonce, so a token requested with the earlier hash no longer fits.
QString AuthService::prepareSignInWithAppleNonce()
{
    const QString nonce = randomNonceString(32);
    m_currentNonce = nonce;
    qCDebug(authLog, "Nonce prepared for Sign in with Apple");
    return sha256(nonce);
}

QFuture<BackendResult<AuthResult>> AuthService::signIn(const IdTokenProvider &authorization)
{
    const std::optional<QByteArray> token = authorization.identityToken();
    QString tokenText;
    bool readable = false;
    if (token && !token->isEmpty()) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        // The decoding happens in this assignment, so the error check has to follow it.
        tokenText = utf8(*token);
        readable = !utf8.hasError();
    }
    if (!readable || !m_currentNonce) {
        qCCritical(authLog, "Invalid credential — missing token or nonce");
        QPromise<BackendResult<AuthResult>> failed;
        failed.start();
        failed.addResult(BackendResult<AuthResult>::failure({AuthError{AuthError::Kind::invalidCredential, {}}.description(), 0}));
        failed.finish();
        return failed.future();
    }
    qCInfo(authLog, "Signing in with Apple via Supabase");
    return m_client.signInWithIdToken(tokenText, *m_currentNonce).then(this, [this](const BackendResult<AuthResult> &result) {
        // A failure changes nothing here: the state stays and the nonce is kept.
        if (!result.ok())
            return result;
        qCInfo(authLog, "Sign in succeeded");
        setState({AuthState::Kind::authenticated, result.value->userId});
        setHasChosenAuthPath(true);
        m_settings.setBool(QLatin1String(anonymousUserKey), false);
        // A nonce serves one successful sign-in; the next needs a newly prepared one.
        m_currentNonce.reset();
        m_signOutProblem.reset();
        if (onIdentityChanged)
            onIdentityChanged(result.value->userId);
        return result;
    });
}

// Clears the auth choice and the anonymous flag but leaves the onboarding flag as it is. The
// callback runs last, so it sees the finished signed-out state.
void AuthService::resetAfterSignOut()
{
    setState({AuthState::Kind::signedOut, {}});
    setHasChosenAuthPath(false);
    m_settings.remove(QLatin1String(anonymousUserKey));
    if (onIdentityChanged)
        onIdentityChanged(std::nullopt);
}

QFuture<void> AuthService::signOut()
{
    return m_client.signOut().then(this, [this](const BackendResult<BackendDone> &result) {
        // Set before the reset, so listeners to its signals can already read the problem. The
        // local reset follows whether or not the backend call succeeded.
        m_signOutProblem = !result.ok() && result.error.sessionKept ? std::optional(result.error.description)
                                                                    : std::nullopt;
        resetAfterSignOut();
    });
}

QFuture<BackendResult<BackendDone>> AuthService::deleteAccount()
{
    return m_client.deleteAccount().then(this, [this](const BackendResult<BackendDone> &result) {
        // A failed deletion leaves the user signed in.
        if (result.ok())
            resetAfterSignOut();
        return result;
    });
}

QString AuthService::randomNonceString(int length)
{
    Q_ASSERT(length > 0);
    QByteArray bytes(length, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    QString nonce;
    nonce.reserve(length);
    // The cast matters where char is signed: byte 200 would otherwise be -56 and give a negative
    // index. As unsigned, 200 % 64 is 8, which picks "8".
    for (char byte : std::as_const(bytes))
        nonce.append(nonceCharacters[static_cast<unsigned char>(byte) % 64]);
    return nonce;
}

QString AuthService::sha256(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}
