/*
 * Checks how a session moves from a legacy keychain service to the application's own, with
 * in-memory keyrings standing in for the real keychain. The table-driven test prepares both stores
 * and the recorded digest for a row, wraps the legacy store when a read or removal must misbehave,
 * runs migrate(), then compares its bool result, the last log line, the items left in the keyring
 * and the digest in the settings. Two more tests run migrate() against a target that refuses
 * writes and twice in succession. The last one exercises the ephemeral store on its own.
 */
#include "backend/AuthSessionStore.h"
#include "backend/SessionStorageMigration.h"
#include "core/SettingsStore.h"
#include "platform/InMemorySecretStore.h"

#include "../support/BackendTesting.h"
#include "../support/FutureTesting.h"
#include "../support/StoreTesting.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString key = u"sb-project-auth-token"_qs;
// Both stores use the same key, so within one shared keyring the service name alone keeps the
// legacy item apart from the target's.
const QString legacyService = u"legacy.session.service"_qs;

// unreadable stores nothing: it makes one read of the keyring fail. notASession stores bytes that
// are present but are no session record.
enum class Target { session, notASession, nothing, unreadable };
// declined and failing still put the legacy bytes in the keyring; the read is answered with an
// error, so the test can check that the item survived.
enum class Legacy { nothing, bytes, declined, failing };
enum class Digest { absent, equal, different };

// A legacy store whose removal also takes the target's copy: keychain flags not honoured.
class GreedyLegacyStore final : public AuthSessionStore
{
public:
    GreedyLegacyStore(AuthSessionStore &legacy, AuthSessionStore &target) : m_legacy(legacy), m_target(target) {}
    QFuture<SecretResult> store(const QString &k, const QByteArray &v) override { return m_legacy.store(k, v); }
    QFuture<SecretResult> retrieve(const QString &k) override { return m_legacy.retrieve(k); }
    QFuture<SecretResult> remove(const QString &k) override
    {
        // The target's copy goes first and its result is dropped; the caller sees the outcome of
        // the legacy removal, so the loss shows up only if the target is read again.
        m_target.remove(k);
        return m_legacy.remove(k);
    }

private:
    // Both stores are borrowed and must outlive this wrapper.
    AuthSessionStore &m_legacy;
    AuthSessionStore &m_target;
};

} // namespace

// The one-time move of a legacy session: the decision table, step by step, with its log
// lines; the stores are two in-memory keyrings that can be made to fail.
class TestSessionStorageMigration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decisionTable_data()
    {
        // The enums travel as int, which QTest can hold without a metatype declaration, and are
        // cast back in decisionTable(). Each row must stream its values in the order of these
        // columns.
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("legacy");
        QTest::addColumn<int>("digest");
        QTest::addColumn<bool>("removalFails");
        QTest::addColumn<bool>("greedyRemoval");
        QTest::addColumn<bool>("copied");
        QTest::addColumn<bool>("legacyKept");
        QTest::addColumn<QString>("lastLine");

        // The log lines are compared whole, so a change of wording in the migration has to be
        // repeated here.
        const QString present = u"session already in the data-protection keychain; legacy store not read"_qs;
        const QString nothing = u"no session in the legacy keychain; nothing to migrate"_qs;
        const QString declined = u"the user declined the keychain prompt; the legacy session stays where it is"_qs;
        const QString before = u"legacy session was migrated before and later discarded; not migrating it again"_qs;
        const QString moved = u"session migrated; legacy item removed"_qs;
#define row(name) QTest::newRow(name)
        row("target holds a session") << int(Target::session) << int(Legacy::bytes) << int(Digest::absent) << false << false << false << true << present;
        row("nothing anywhere") << int(Target::nothing) << int(Legacy::nothing) << int(Digest::absent) << false << false << false << false << nothing;
        row("prompt declined") << int(Target::nothing) << int(Legacy::declined) << int(Digest::absent) << false << false << false << true << declined;
        row("legacy read fails") << int(Target::nothing) << int(Legacy::failing) << int(Digest::absent) << false << false << false << true
                                 << u"legacy keychain read failed: QtKeychain error 7: broken"_qs;
        // An equal digest blocks the move even though the target is empty: a session that was
        // discarded after its migration must not come back from the legacy item.
        row("moved before") << int(Target::nothing) << int(Legacy::bytes) << int(Digest::equal) << false << false << false << true << before;
        row("moved") << int(Target::nothing) << int(Legacy::bytes) << int(Digest::absent) << false << false << true << false << moved;
        row("other digest moves") << int(Target::nothing) << int(Legacy::bytes) << int(Digest::different) << false << false << true << false << moved;
        row("not a session replaced") << int(Target::notASession) << int(Legacy::bytes) << int(Digest::absent) << false << false << true << false << moved;
        row("unreadable target") << int(Target::unreadable) << int(Legacy::bytes) << int(Digest::absent) << false << false << true << false << moved;
        // The result reports the copy, not the cleanup: copied is true while the legacy item also
        // remains.
        row("removal fails") << int(Target::nothing) << int(Legacy::bytes) << int(Digest::absent) << true << false << true << true
                             << u"session migrated; legacy item could not be removed: QtKeychain error 7: broken"_qs;
        row("flags not honoured") << int(Target::nothing) << int(Legacy::bytes) << int(Digest::absent) << false << true << true << false
                                  << u"removing the legacy item took the copy with it — the keychain flags are not being honoured"_qs;
#undef row
    }
    void decisionTable()
    {
        QFETCH(int, target);
        QFETCH(int, legacy);
        QFETCH(int, digest);
        QFETCH(bool, removalFails);
        QFETCH(bool, greedyRemoval);
        QFETCH(bool, copied);
        QFETCH(bool, legacyKept);
        QFETCH(QString, lastLine);

        // Declared before the settings so that it is destroyed after them; the directory and its
        // file exist as long as the settings do.
        QTemporaryDir dir;
        SettingsStore settings(dir.filePath(u"settings.json"_qs));
        InMemorySecretStore keyring;
        KeychainSessionStorage targetStore(keyring);
        KeychainSessionStorage legacyStore(keyring, legacyService);
        GreedyLegacyStore greedy(legacyStore, targetStore);
        const SecretResult broken = SecretResult::failure(SecretResult::Status::failed, 7, u"QtKeychain error 7: broken"_qs);

        const QByteArray legacyBytes = sessionRecord(QUuid::createUuid(), u"legacy-access"_qs);
        const QByteArray targetSession = sessionRecord(QUuid::createUuid(), u"target-access"_qs);
        if (Target(target) == Target::session)
            QVERIFY(waitFor(targetStore.store(key, targetSession)));
        if (Target(target) == Target::notASession)
            QVERIFY(waitFor(targetStore.store(key, "not a session")));
        // Armed for a read, while the next step on the keyring is a store, so the failure is meant
        // for migrate()'s look at the target.
        if (Target(target) == Target::unreadable)
            keyring.failNext(InMemorySecretStore::Operation::read, broken);
        if (Legacy(legacy) != Legacy::nothing)
            QVERIFY(waitFor(legacyStore.store(key, legacyBytes)));
        // The expected digest is the SHA-256 of the raw legacy bytes in lower-case hex: 32 bytes
        // give 64 characters. The "different" case below uses 64 zeros, which has the same length
        // but does not match.
        const QString hash = QString::fromLatin1(QCryptographicHash::hash(legacyBytes, QCryptographicHash::Sha256).toHex());
        if (Digest(digest) == Digest::equal)
            settings.setString(QLatin1String(SessionStorageMigration::digestKey), hash);
        if (Digest(digest) == Digest::different)
            settings.setString(QLatin1String(SessionStorageMigration::digestKey), QString(64, u'0'));

        // The legacy read is the second read (after the target's), unless the target's failed.
        struct LegacyFailing final : public AuthSessionStore
        {
            AuthSessionStore &inner;
            // When set, the answer is returned without reaching the inner store, so a failed
            // removal really leaves the item in place.
            std::optional<SecretResult> readAnswer;
            std::optional<SecretResult> removeAnswer;
            explicit LegacyFailing(AuthSessionStore &store) : inner(store) {}
            QFuture<SecretResult> store(const QString &k, const QByteArray &v) override { return inner.store(k, v); }
            QFuture<SecretResult> retrieve(const QString &k) override { return readAnswer ? readyFuture(*readAnswer) : inner.retrieve(k); }
            QFuture<SecretResult> remove(const QString &k) override { return removeAnswer ? readyFuture(*removeAnswer) : inner.remove(k); }
        };
        // The cast gives both branches a common type; the two store classes are unrelated to each
        // other, and the conditional operator does not look for a shared base by itself.
        LegacyFailing legacyView(greedyRemoval ? static_cast<AuthSessionStore &>(greedy) : legacyStore);
        if (Legacy(legacy) == Legacy::declined)
            legacyView.readAnswer = SecretResult::failure(SecretResult::Status::declined, 3, u"QtKeychain error 3: declined"_qs);
        if (Legacy(legacy) == Legacy::failing)
            legacyView.readAnswer = broken;
        if (removalFails)
            legacyView.removeAnswer = broken;

        // Capturing starts after the stores are filled, just before migrate().
        LogCapture log("keychain");
        QObject context;
        auto migrated = SessionStorageMigration::migrate(legacyView, targetStore, key, settings, &context);
        QVERIFY(waitFor(migrated));
        QCOMPARE(migrated.result(), copied);
        QVERIFY(!log.messages().isEmpty());
        QCOMPARE(log.messages().last(), lastLine);
        // A row without a legacy item expects none afterwards, whatever its legacyKept says.
        QCOMPARE(keyring.item(legacyService, key).has_value(), legacyKept && Legacy(legacy) != Legacy::nothing);
        // The greedy row is left out because its removal also deletes the target's copy.
        if (copied && !greedyRemoval)
            QCOMPARE(keyring.item(QString::fromLatin1(KeychainSessionStorage::applicationService), key), std::optional(legacyBytes));
        // The digest is expected after every copy, even if the removal failed, and it must replace
        // a different one stored earlier.
        if (copied)
            QCOMPARE(settings.string(QLatin1String(SessionStorageMigration::digestKey)), std::optional(hash));
        if (Target(target) == Target::session)
            QCOMPARE(keyring.item(QString::fromLatin1(KeychainSessionStorage::applicationService), key), std::optional(targetSession));
        // Both records were built from strings ending in "-access", so that word in a log line
        // would mean session contents had leaked. A harmless message containing it would fail here
        // too.
        for (const QString &line : log.messages())
            QVERIFY2(!line.contains(u"access"_qs), qPrintable(line));
    }

    // A write that does not read back leaves the legacy item and stores no digest.
    void writeThatDoesNotReadBackKeepsLegacy()
    {
        QTemporaryDir dir;
        SettingsStore settings(dir.filePath(u"settings.json"_qs));
        // Separate keyrings keep the write failure away from the legacy side.
        InMemorySecretStore targetKeyring;
        InMemorySecretStore legacyKeyring;
        KeychainSessionStorage target(targetKeyring);
        KeychainSessionStorage legacy(legacyKeyring, legacyService);
        QVERIFY(waitFor(legacy.store(key, sessionRecord(QUuid::createUuid(), u"a"_qs))));
        targetKeyring.failAlways(InMemorySecretStore::Operation::write,
                                 SecretResult::failure(SecretResult::Status::unavailable, 5, u"QtKeychain error 5: none"_qs));
        LogCapture log("keychain");
        QObject context;
        auto migrated = SessionStorageMigration::migrate(legacy, target, key, settings, &context);
        QVERIFY(waitFor(migrated));
        QVERIFY(!migrated.result());
        QCOMPARE(log.messages().last(), u"data-protection keychain write failed: QtKeychain error 5: none"_qs);
        QVERIFY(legacyKeyring.item(legacyService, key));
        // A digest recorded here would make the next run treat the session as already migrated and
        // refuse to copy it, as the "moved before" row shows.
        QVERIFY(!settings.contains(QLatin1String(SessionStorageMigration::digestKey)));
    }

    // Two runs after a move: the second stops at once.
    void secondRunFindsTheSession()
    {
        QTemporaryDir dir;
        SettingsStore settings(dir.filePath(u"settings.json"_qs));
        InMemorySecretStore keyring;
        KeychainSessionStorage target(keyring);
        KeychainSessionStorage legacy(keyring, legacyService);
        QVERIFY(waitFor(legacy.store(key, sessionRecord(QUuid::createUuid(), u"a"_qs))));
        QObject context;
        auto first = SessionStorageMigration::migrate(legacy, target, key, settings, &context);
        QVERIFY(waitFor(first));
        QVERIFY(first.result());
        // Created after the first run, so the list compared below holds the second run's lines
        // alone; comparing the whole list also proves that nothing else was logged.
        LogCapture log("keychain");
        auto second = SessionStorageMigration::migrate(legacy, target, key, settings, &context);
        QVERIFY(waitFor(second));
        // False means that this run copied nothing, not that the session is missing.
        QVERIFY(!second.result());
        QCOMPARE(log.messages(), QStringList{u"session already in the data-protection keychain; legacy store not read"_qs});
    }

    // Results are read without waitFor(), and result() blocks until a future has finished, so the
    // store has to answer without needing this thread's event loop. Removing an absent key counts
    // as success, and a second store replaces the first value: "one", then "two", reads back as
    // "two".
    void ephemeralStore()
    {
        EphemeralSessionStorage store;
        auto nothing = store.retrieve(key);
        QCOMPARE(nothing.result().status, SecretResult::Status::notFound);
        QVERIFY(store.remove(key).result().succeeded());
        QVERIFY(store.store(key, "one").result().succeeded());
        QVERIFY(store.store(key, "two").result().succeeded());
        QCOMPARE(store.retrieve(key).result().value, std::optional<QByteArray>("two"));
        QVERIFY(store.remove(key).result().succeeded());
        QVERIFY(!store.retrieve(key).result().value);
    }
};

// Runs with a QCoreApplication and no GUI. The moc include after it is needed because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(TestSessionStorageMigration)
#include "tst_SessionStorageMigration.moc"
