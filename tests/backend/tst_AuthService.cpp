/*
 * Runs the account state against a fake backend, with sessions planted directly in the client's
 * storage where a test needs a signed-in user. AuthService combines three sources: the stored
 * session, the flags in the settings and the backend's answers. Its state stays unknown until a
 * restore, a sign-in or a choice by the user settles it. Signing in takes two steps in order:
 * prepare a nonce, then call signIn with a token provider. The asynchronous calls return futures,
 * which the tests wait on before reading the state.
 */
#include "backend/AuthService.h"
#include "backend/AuthSessionStore.h"
#include "backend/LiveSupabaseClient.h"
#include "core/SettingsStore.h"
#include "localization/L10n.h"
#include "platform/InMemorySecretStore.h"

#include "../support/BackendTesting.h"
#include "../support/FutureTesting.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

// Lets QTest carry this type in a data column and QFETCH read it back.
Q_DECLARE_METATYPE(std::optional<QByteArray>)

namespace {

// Hands out the token it was built with; nullopt stands for a provider that has none.
class FixedToken final : public IdTokenProvider
{
public:
    explicit FixedToken(std::optional<QByteArray> token) : m_token(std::move(token)) {}
    std::optional<QByteArray> identityToken() const override { return m_token; }

private:
    std::optional<QByteArray> m_token;
};

// The store is shared with the client, so a test can put a session in place before an AuthService
// exists. The backend comes before the client because the client is built from its URL.
struct Fixture
{
    QTemporaryDir dir;
    SettingsStore settings{dir.filePath(u"settings.json"_qs)};
    FakeSupabaseBackend backend;
    std::shared_ptr<EphemeralSessionStorage> store = std::make_shared<EphemeralSessionStorage>();
    LiveSupabaseClient client{backend.url(), QString::fromLatin1(FakeSupabaseBackend::anonKey), store};
    FakeSupabaseBackend::User user{QUuid::createUuid(), u"cleo@example.org"_qs};
};

} // namespace

// The account state over the backend client: the flags, restore, sign-in with a nonce,
// sign-out that always ends the session here, deletion.
class TestAuthService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstStartRestoresAStoredSession()
    {
        Fixture f;
        // The session goes in under the client's own key; under another key the restore would not
        // find it.
        QVERIFY(waitFor(f.store->store(f.client.sessionKey(), f.backend.issueSession(f.user, 3600))));
        // The last argument allows a restore although the settings hold no choice yet, as on a
        // first start. The constructor does not restore by itself, hence the unknown state below.
        AuthService auth(f.client, f.settings, true);
        QCOMPARE(auth.state().kind, AuthState::Kind::unknown);
        QVERIFY(waitFor(auth.restoreSession()));
        QCOMPARE(auth.state(), (AuthState{AuthState::Kind::authenticated, f.user.id}));
        QVERIFY(auth.hasChosenAuthPath());
        // A successful restore counts as the user's choice and is written to the settings, so it
        // outlasts this object.
        QVERIFY(f.settings.boolValue(u"hasChosenAuthPath"_qs));
    }

    // With no session stored, the anonymous flag decides between anonymous and signedOut. The enum
    // values travel as int, so the enum needs no metatype declaration of its own.
    void restoreWithoutChoiceOrSession_data()
    {
        QTest::addColumn<bool>("restoresWithoutChoice");
        QTest::addColumn<bool>("anonymous");
        QTest::addColumn<int>("expected");
        QTest::newRow("no choice, no restore") << false << false << int(AuthState::Kind::signedOut);
        QTest::newRow("nothing stored") << true << false << int(AuthState::Kind::signedOut);
        QTest::newRow("nothing stored, anonymous") << true << true << int(AuthState::Kind::anonymous);
    }
    void restoreWithoutChoiceOrSession()
    {
        QFETCH(bool, restoresWithoutChoice);
        QFETCH(bool, anonymous);
        QFETCH(int, expected);
        Fixture f;
        if (anonymous)
            f.settings.setBool(u"isAnonymousUser"_qs, true);
        AuthService auth(f.client, f.settings, restoresWithoutChoice);
        QVERIFY(waitFor(auth.restoreSession()));
        QCOMPARE(int(auth.state().kind), expected);
        QVERIFY(!auth.isAuthenticated());
    }

    void onboardingUpgradeRule()
    {
        Fixture f;
        // Settings that hold a chosen path but no onboarding flag count as onboarded, and the flag
        // is then written as well.
        f.settings.setBool(u"hasChosenAuthPath"_qs, true);
        AuthService auth(f.client, f.settings, false);
        QVERIFY(auth.hasCompletedOnboarding());
        QVERIFY(f.settings.boolValue(u"hasCompletedOnboarding"_qs));
        // A second service over the same settings. Continuing without an account sets the state in
        // memory and also the stored flag that a later restore reads.
        AuthService fresh(f.client, f.settings, false);
        fresh.continueWithoutAccount();
        QVERIFY(fresh.isAnonymous());
        QVERIFY(f.settings.boolValue(u"isAnonymousUser"_qs));
    }

    // Each row breaks one precondition: the first has a usable token but no prepared nonce, the
    // others have a nonce but a token that is absent, empty or not valid UTF-8.
    void signInNeedsTokenAndNonce_data()
    {
        QTest::addColumn<bool>("prepare");
        QTest::addColumn<std::optional<QByteArray>>("token");
        QTest::newRow("no nonce") << false << std::optional<QByteArray>("token");
        QTest::newRow("no token") << true << std::optional<QByteArray>();
        QTest::newRow("empty token") << true << std::optional<QByteArray>("");
        QTest::newRow("not UTF-8") << true << std::optional<QByteArray>("\xff\xfe\xfd");
    }
    void signInNeedsTokenAndNonce()
    {
        QFETCH(bool, prepare);
        QFETCH(std::optional<QByteArray>, token);
        Fixture f;
        AuthService auth(f.client, f.settings, true);
        if (prepare)
            auth.prepareSignInWithAppleNonce();
        // The provider is a temporary that is gone at the end of this statement, while the future
        // may still be running. signIn must therefore read the token before it returns.
        auto signedIn = auth.signIn(FixedToken(token));
        QVERIFY(waitFor(signedIn));
        QVERIFY(!signedIn.result().ok());
        QCOMPARE(signedIn.result().error.description, L10n::error_auth_invalid_credential());
        // The refusal is made locally: a bad token or a missing nonce costs no request and leaves
        // the state as it was.
        QVERIFY(f.backend.requests().isEmpty());
        QCOMPARE(auth.state().kind, AuthState::Kind::unknown);
    }

    void signInThenTheNonceIsSpent()
    {
        Fixture f;
        AuthService auth(f.client, f.settings, true);
        // Starts as a null id, which equals neither nullopt nor the user's id, so the comparison
        // below passes only if the callback ran.
        std::optional<QUuid> told = QUuid();
        auth.onIdentityChanged = [&told](std::optional<QUuid> id) { told = id; };
        // The caller gets the SHA-256 of the nonce, and the backend is told to expect that digest.
        // The raw nonce stays inside the service until signIn sends it.
        const QString digest = auth.prepareSignInWithAppleNonce();
        f.backend.acceptIdToken(u"apple-token"_qs, f.user, digest);
        // Turns on the debug lines of this category, so the search for secrets below covers them
        // too.
        QLoggingCategory::setFilterRules(u"Auth.debug=true"_qs);
        EveryLogLine log;
        auto signedIn = auth.signIn(FixedToken(QByteArray("apple-token")));
        QVERIFY(waitFor(signedIn));
        QLoggingCategory::setFilterRules(QString());
        QVERIFY2(signedIn.result().ok(), qPrintable(signedIn.result().error.description));
        QCOMPARE(auth.currentUserId(), std::optional<QUuid>(f.user.id));
        QCOMPARE(told, std::optional<QUuid>(f.user.id));
        QVERIFY(!f.settings.boolValue(u"isAnonymousUser"_qs));
        const QString nonce = QJsonDocument::fromJson(f.backend.requests().last().body).object().value(u"nonce"_qs).toString();
        // Hashing the nonce from the request body must give the digest handed out earlier; this
        // ties the two halves of the exchange together.
        QCOMPARE(AuthService::sha256(nonce), digest);
        // Neither the raw nonce nor the token may appear in a log line, even at debug level.
        QVERIFY(!log.lineWith(nonce));
        QVERIFY(!log.lineWith(u"apple-token"_qs));

        // The same token is still known to the backend, but the first sign-in used up the nonce.
        // The error is the one given when no nonce was prepared, so another attempt has to start
        // with a new one.
        auto again = auth.signIn(FixedToken(QByteArray("apple-token")));
        QVERIFY(waitFor(again));
        QCOMPARE(again.result().error.description, L10n::error_auth_invalid_credential());
    }

    void failedSignInChangesNothing()
    {
        Fixture f;
        AuthService auth(f.client, f.settings, true);
        auth.prepareSignInWithAppleNonce();
        // Here the nonce is in place and the backend does not know the token. The state and the
        // stored choice must stay as they were, so that the user can simply try again.
        auto signedIn = auth.signIn(FixedToken(QByteArray("unknown-token")));
        QVERIFY(waitFor(signedIn));
        QVERIFY(!signedIn.result().ok());
        QVERIFY(!signedIn.result().error.description.isEmpty());
        QCOMPARE(auth.state().kind, AuthState::Kind::unknown);
        QVERIFY(!auth.hasChosenAuthPath());
    }

    // The kept session could not be removed: signed out all the same, and the problem named.
    void signOutNamesAKeptSession()
    {
        Fixture f;
        SettingsStore::setStandard(&f.settings);
        InMemorySecretStore keyring;
        LiveSupabaseClient client(f.backend.url(), QString::fromLatin1(FakeSupabaseBackend::anonKey),
                                  std::make_shared<KeychainSessionStorage>(keyring));
        QVERIFY(waitFor(client.sessionStorage().store(client.sessionKey(), f.backend.issueSession(f.user, 3600))));
        AuthService auth(client, f.settings, true);
        QVERIFY(waitFor(auth.restoreSession()));
        QVERIFY(auth.isAuthenticated());
        // Set after the restore, so storing and reading the session worked and removal alone fails
        // from here on.
        keyring.failAlways(InMemorySecretStore::Operation::remove,
                           SecretResult::failure(SecretResult::Status::failed, 7, u"QtKeychain error 7"_qs));
        QVERIFY(waitFor(auth.signOut()));
        QCOMPARE(auth.state().kind, AuthState::Kind::signedOut);
        QVERIFY(auth.signOutProblem());
        QVERIFY(auth.signOutProblem()->contains(L10n::string(u"error_secret_service_failed")));
        // The second service shares the client and the keyring from which the session could not be
        // removed. It must still come up signed out, so the restore cannot rely on the session
        // being absent.
        AuthService next(client, f.settings, true);
        QVERIFY(waitFor(next.restoreSession()));
        QCOMPARE(next.state().kind, AuthState::Kind::signedOut);
        SettingsStore::setStandard(nullptr);
    }

    void signOutOfflineStillSignsOut()
    {
        Fixture f;
        QVERIFY(waitFor(f.store->store(f.client.sessionKey(), f.backend.issueSession(f.user, 3600))));
        // Stored as false on purpose: the check after sign-out is that the key is gone, not merely
        // that it reads as false.
        f.settings.setBool(u"isAnonymousUser"_qs, false);
        AuthService auth(f.client, f.settings, true);
        QVERIFY(waitFor(auth.restoreSession()));
        QVERIFY(auth.isAuthenticated());
        // Starts as a random id, so the nullopt expected at the end shows that sign-out reported
        // the change.
        std::optional<QUuid> told = QUuid::createUuid();
        auth.onIdentityChanged = [&told](std::optional<QUuid> id) { told = id; };
        // The connection is dropped without an answer, as when offline. Ending the session here
        // must not depend on the server hearing of it.
        f.backend.fail(FakeSupabaseBackend::Route::logout, LoopbackHttpServer::Response{.drop = true}, 3);
        QVERIFY(waitFor(auth.signOut()));
        QCOMPARE(auth.state().kind, AuthState::Kind::signedOut);
        QVERIFY(!auth.hasChosenAuthPath());
        QVERIFY(!f.settings.contains(u"isAnonymousUser"_qs));
        QCOMPARE(told, std::optional<QUuid>());
        // The next start finds nothing to restore.
        AuthService next(f.client, f.settings, true);
        QVERIFY(waitFor(next.restoreSession()));
        QCOMPARE(next.state().kind, AuthState::Kind::signedOut);
    }

    void deleteAccountFailureChangesNothing()
    {
        Fixture f;
        QVERIFY(waitFor(f.store->store(f.client.sessionKey(), f.backend.issueSession(f.user, 3600))));
        AuthService auth(f.client, f.settings, true);
        QVERIFY(waitFor(auth.restoreSession()));
        // The failure is used up by the first deletion; the second call below gets a normal
        // answer.
        f.backend.fail(FakeSupabaseBackend::Route::functions, {500, "{}"});
        auto failed = auth.deleteAccount();
        QVERIFY(waitFor(failed));
        QVERIFY(!failed.result().ok());
        // A failed deletion must leave the user signed in, since the account still exists and a
        // retry needs the session.
        QVERIFY(auth.isAuthenticated());
        QVERIFY(auth.hasChosenAuthPath());
        auto deleted = auth.deleteAccount();
        QVERIFY(waitFor(deleted));
        QVERIFY(deleted.result().ok());
        QCOMPARE(auth.state().kind, AuthState::Kind::signedOut);
        QVERIFY(!f.backend.userExists(f.user.id));
    }

    void nonceAlphabet()
    {
        // 10 digits, 25 capitals, 26 small letters and 3 signs make 64. The capital W is left out,
        // which the loop also checks by itself.
        const QString alphabet = u"0123456789ABCDEFGHIJKLMNOPQRSTUVXYZabcdefghijklmnopqrstuvwxyz-._"_qs;
        QCOMPARE(alphabet.size(), 64);
        QSet<QChar> seen;
        for (int i = 0; i < 400; ++i) {
            const QString nonce = AuthService::randomNonceString(32);
            QCOMPARE(nonce.size(), 32);
            for (QChar c : nonce) {
                QVERIFY(alphabet.contains(c));
                seen.insert(c);
            }
            QVERIFY(!nonce.contains(u'W'));
        }
        // 12,800 draws reach every one of the 64 characters.
        QCOMPARE(seen.size(), 64);
        const QString digest = AuthService::sha256(u"abc"_qs);
        // The published SHA-256 test value for "abc", in lowercase hex; it also fixes the output
        // format that the nonce digest relies on.
        QCOMPARE(digest, u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"_qs);
    }
};

QTEST_GUILESS_MAIN(TestAuthService)
#include "tst_AuthService.moc"
