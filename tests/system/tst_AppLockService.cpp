/*
 * Tests the PIN lock over an in-memory keyring and a temporary settings file. Tests that need a
 * service build a Fixture and then an AppLockService on it; a second service on the same keyring
 * plays the part of a restart. PIN calls return futures, which Fixture::run() waits for, and the
 * tests then check the status, the lock state and the keyring item, whose fields are split at '$'.
 * Waits are measured against Clock, which the tests fix and move forward by hand.
 */
#include "system/AppLockService.h"
#include "system/PinVerifier.h"

#include "backend/BackendErrors.h"
#include "core/Clock.h"
#include "core/SettingsStore.h"
#include "localization/L10n.h"
#include "platform/InMemorySecretStore.h"

#include "../support/FutureTesting.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Taken from the service's own constants, so the tests read and write the very item it uses.
const QString service = QString::fromLatin1(KeychainService::service);
const QString account = QString::fromLatin1(KeychainService::pinAccount);

// Tests declare it before the service, so the keyring and the settings are destroyed after it.
struct Fixture
{
    // Must stay above settings: members are initialised in order, and the settings path comes from
    // this folder.
    QTemporaryDir dir;
    SettingsStore settings{dir.filePath(u"settings.json"_qs)};
    InMemorySecretStore keyring;

    // Stops the whole program on a timeout, because result() on an unfinished future would block,
    // and QVERIFY cannot be used in a function that returns a value.
    PinResult run(QFuture<PinResult> future)
    {
        if (!waitFor(future, 60000))
            qFatal("PIN operation did not finish");
        return future.result();
    }
};

} // namespace

// The app lock: the verifier's stored form, the PIN rules, the wait after five wrong PINs,
// and that a failed write never locks the user out.
class TestAppLockService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storedFormat()
    {
        Fixture f;
        AppLockService lock(f.keyring, f.settings);
        QVERIFY(f.run(lock.setPIN(u"2580"_qs)).ok());
        const QByteArray stored = *f.keyring.item(service, account);
        // Base64 has no '$', so the split cannot cut through the salt or the hash.
        const QList<QByteArray> parts = stored.split('$');
        // The verifier, then no wrong PINs and no wait.
        QCOMPARE(parts.size(), 6);
        QCOMPARE(parts[0], QByteArray("pbkdf2-sha256"));
        // A lower bound, so the rounds can be raised without changing the test; toInt() gives 0
        // for text that is no number, which fails too.
        QVERIFY(parts[1].toInt() >= 600000);
        QCOMPARE(QByteArray::fromBase64(parts[2]).size(), 16);
        QCOMPARE(QByteArray::fromBase64(parts[3]).size(), 32);
        QCOMPARE(parts[4], QByteArray("0"));
        QCOMPARE(parts[5], QByteArray("0"));
        QCOMPARE(f.keyring.itemCount(), 1);
        // The standard derivation, so another implementation can check it.
        const auto verifier = *PinVerifier::parse(parts.mid(0, 4).join('$'));
        // Deriving again from the parsed salt and rounds must give the same hash: the item alone
        // holds all that checking a PIN needs.
        QCOMPARE(verifier.hash, PinVerifier::derive(u"2580"_qs, verifier.salt, verifier.iterations));
        QVERIFY(!stored.contains("2580"));
    }

    // Hex takes two characters a byte, so left(32) compares the first 16 bytes. PBKDF2 builds its
    // output block by block, so the start of the key does not depend on the length asked for.
    void knownDerivation()
    {
        // RFC 7914's PBKDF2-HMAC-SHA256 test vector ("passwd", "salt", 1 round).
        QCOMPARE(PinVerifier::derive(u"passwd"_qs, "salt", 1).toHex().left(32), QByteArray("554dd37fe6a9693b2cee02541a3cf978"));
    }

    void parseRefusesOddForms_data()
    {
        QTest::addColumn<QByteArray>("stored");
        // Salt and hash have the accepted sizes, 16 and 32 bytes, so a row built on them breaks
        // the form in one place only.
        const QByteArray salt = QByteArray(16, 'a').toBase64();
        const QByteArray hash = QByteArray(32, 'b').toBase64();
        QTest::newRow("other scheme") << QByteArray("sha256$600000$" + salt + "$" + hash);
        // About 1667 times the 600000 rounds of other rows: if it were accepted, a single check
        // would take that much longer.
        QTest::newRow("too much work") << QByteArray("pbkdf2-sha256$999999999$" + salt + "$" + hash);
        QTest::newRow("zero rounds") << QByteArray("pbkdf2-sha256$0$" + salt + "$" + hash);
        QTest::newRow("short salt") << QByteArray("pbkdf2-sha256$600000$" + QByteArray(4, 'a').toBase64() + "$" + hash);
        QTest::newRow("short hash") << QByteArray("pbkdf2-sha256$600000$" + salt + "$" + QByteArray(8, 'b').toBase64());
        // Qt's default Base64 decoding skips characters outside the alphabet, so without a strict
        // check this gives an empty salt, not an error.
        QTest::newRow("not base64") << QByteArray("pbkdf2-sha256$600000$!!!!$" + hash);
        QTest::newRow("old two-item form") << QByteArray(32, 'x');
    }
    void parseRefusesOddForms()
    {
        QFETCH(QByteArray, stored);
        QVERIFY(!PinVerifier::parse(stored));
    }

    void pinRules()
    {
        Fixture f;
        AppLockService lock(f.keyring, f.settings);
        const PinResult tooShort = f.run(lock.setPIN(u"123"_qs));
        QCOMPARE(tooShort.status, PinResult::Status::tooShort);
        QCOMPARE(tooShort.message, L10n::format(u"pin_too_short", {qint64(4)}));
        QCOMPARE(f.keyring.itemCount(), 0);
        // The refused PIN stored nothing, so there is nothing for even a PIN of allowed length to
        // match.
        QVERIFY(!f.run(lock.verifyPIN(u"1234"_qs)).ok());

        // Typed as is: the other normalisation form of the same text does not match.
        const QString composed = u"caf\u00e9"_qs;
        // Looks the same but is five code units, e followed by a combining accent, where the
        // composed form has four.
        const QString decomposed = u"cafe\u0301"_qs;
        QVERIFY(f.run(lock.setPIN(composed)).ok());
        QVERIFY(f.run(lock.verifyPIN(composed)).ok());
        QCOMPARE(f.run(lock.verifyPIN(decomposed)).status, PinResult::Status::wrongPin);

        // Setting the same PIN twice: two salts, both verify.
        QVERIFY(f.run(lock.setPIN(u"2580"_qs)).ok());
        const QByteArray first = *f.keyring.item(service, account);
        QVERIFY(f.run(lock.setPIN(u"2580"_qs)).ok());
        QVERIFY(first != *f.keyring.item(service, account));
        QVERIFY(f.run(lock.verifyPIN(u"2580"_qs)).ok());
    }

    void lockState()
    {
        Fixture f;
        {
            AppLockService unlocked(f.keyring, f.settings);
            QVERIFY(!unlocked.isLocked());
        }
        // Set before the service is built: the one above, built without the flag, starts unlocked,
        // and this one starts locked.
        f.settings.setBool(u"appLock.enabled"_qs, true);
        AppLockService lock(f.keyring, f.settings);
        QVERIFY(lock.isLocked());
        QSignalSpy changes(&lock, &AppLockService::lockedChanged);
        QVERIFY(f.run(lock.setPIN(u"1357"_qs)).ok());
        QVERIFY(lock.isLocked());
        QCOMPARE(f.run(lock.verifyPIN(u"0000"_qs)).status, PinResult::Status::wrongPin);
        QVERIFY(lock.isLocked());
        QVERIFY(f.run(lock.verifyPIN(u"1357"_qs)).ok());
        QVERIFY(!lock.isLocked());
        // Only the right PIN changed the state; setting a PIN and the wrong try left it locked and
        // sent no signal.
        QCOMPARE(changes.size(), 1);
        // A wrong PIN does not lock an unlocked service; a wrong current PIN does.
        QCOMPARE(f.run(lock.verifyPIN(u"0000"_qs)).status, PinResult::Status::wrongPin);
        QVERIFY(!lock.isLocked());
        QCOMPARE(f.run(lock.changePIN(u"0000"_qs, u"2468"_qs)).status, PinResult::Status::wrongPin);
        QVERIFY(lock.isLocked());
        QVERIFY(f.run(lock.changePIN(u"1357"_qs, u"2468"_qs)).ok());
        QVERIFY(!lock.isLocked());
        QVERIFY(f.run(lock.verifyPIN(u"2468"_qs)).ok());
        // The second call is made only if the first finished; the check passes as long as
        // biometrics do not unlock.
        QVERIFY(!waitFor(lock.unlockWithBiometrics()) || !lock.unlockWithBiometrics().result());
        QCOMPARE(lock.biometricType(), BiometricType::none);
        QVERIFY(waitFor(lock.removePIN()));
        // Removing the PIN also turns the lock off, though the test itself had set the flag;
        // otherwise the app could be locked with no PIN to open it.
        QVERIFY(!lock.isEnabled());
        QVERIFY(!lock.isLocked());
        auto has = lock.hasPIN();
        QVERIFY(waitFor(has));
        QVERIFY(!has.result());
        // Removing again, with no PIN left, must still finish.
        QVERIFY(waitFor(lock.removePIN()));
    }

    void waitAfterFiveWrongPins()
    {
        // From the fifth wrong PIN the wait is 30 × 2^(n − 5) seconds, up to 3600. At 50, plain
        // doubling would give 30 × 2^45, far beyond a 32-bit int, so the cap matters for more than
        // comfort.
        QCOMPARE(AppLockService::waitAfter(4), 0);
        QCOMPARE(AppLockService::waitAfter(5), 30);
        QCOMPARE(AppLockService::waitAfter(6), 60);
        QCOMPARE(AppLockService::waitAfter(7), 120);
        QCOMPARE(AppLockService::waitAfter(50), 3600);

        Fixture f;
        const QDateTime start(QDate(2025, 6, 1), QTime(10, 0));
        Clock::setFixed(start);
        {
            AppLockService lock(f.keyring, f.settings);
            QVERIFY(f.run(lock.setPIN(u"9999"_qs)).ok());
            for (int i = 0; i < 4; ++i)
                QCOMPARE(f.run(lock.verifyPIN(u"0000"_qs)).status, PinResult::Status::wrongPin);
            // The fifth wrong try starts the wait itself, so it already answers waiting and not
            // wrongPin.
            const PinResult fifth = f.run(lock.verifyPIN(u"0000"_qs));
            QCOMPARE(fifth.status, PinResult::Status::waiting);
            QCOMPARE(fifth.waitSeconds, 30);
            QCOMPARE(fifth.message, L10n::format(u"pin_try_again_in", {qint64(30)}));
        }
        // A restart does not reset the wait; even the right PIN waits.
        AppLockService restarted(f.keyring, f.settings);
        // Measures real time, which the fixed Clock does not affect.
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(f.run(restarted.verifyPIN(u"9999"_qs)).status, PinResult::Status::waiting);
        // No derivation while waiting.
        QVERIFY(timer.elapsed() < 100);
        // One second past the 30-second wait. The refused try above was not counted: this one is
        // the sixth and waits 60 seconds, where a seventh would wait 120.
        Clock::setFixed(start.addSecs(31));
        const PinResult sixth = f.run(restarted.verifyPIN(u"0000"_qs));
        QCOMPARE(sixth.status, PinResult::Status::waiting);
        QCOMPARE(sixth.waitSeconds, 60);
        // The second wait ends at 31 + 60 = 91 seconds, so at 200 the right PIN is tried again.
        Clock::setFixed(start.addSecs(200));
        QVERIFY(f.run(restarted.verifyPIN(u"9999"_qs)).ok());
        QVERIFY(!f.settings.contains(u"appLock.failedAttempts"_qs));
        Clock::reset();
    }

    // Tries started together run one after the other, each counted before it derives: the
    // right PIN after the fifth wrong one waits like any other.
    void triesStartedTogetherCannotRunPastTheWait()
    {
        Fixture f;
        // With the clock fixed, the wait cannot run out while the slow derivations run.
        ScopedFixedClock clock(QDateTime(QDate(2025, 6, 1), QTime(10, 0)));
        f.settings.setBool(u"appLock.enabled"_qs, true);
        AppLockService lock(f.keyring, f.settings);
        QVERIFY(f.run(lock.setPIN(u"9999"_qs)).ok());
        for (int i = 0; i < 4; ++i)
            QCOMPARE(f.run(lock.verifyPIN(u"0000"_qs)).status, PinResult::Status::wrongPin);
        // Three calls with no waiting in between: the first brings the count to five and starts
        // the wait that the other two then meet.
        QFuture<PinResult> wrong = lock.verifyPIN(u"0000"_qs);
        QFuture<PinResult> right = lock.verifyPIN(u"9999"_qs);
        QFuture<PinResult> another = lock.verifyPIN(u"1111"_qs);
        QCOMPARE(f.run(wrong).status, PinResult::Status::waiting);
        QCOMPARE(f.run(right).status, PinResult::Status::waiting);
        QCOMPARE(f.run(another).status, PinResult::Status::waiting);
        QVERIFY(lock.isLocked());
        // Five and not seven: tries refused during the wait are not counted.
        QCOMPARE(f.keyring.item(service, account)->split('$').value(4), QByteArray("5"));
    }

    // The try is in the keyring before the slow derivation ends: stopping the program
    // meanwhile does not take it back.
    void aTryIsCountedBeforeItsDerivation()
    {
        Fixture f;
        AppLockService lock(f.keyring, f.settings);
        QVERIFY(f.run(lock.setPIN(u"9999"_qs)).ok());
        QFuture<PinResult> pending = lock.verifyPIN(u"0000"_qs);
        // Polls while events are handled, so the keyring write can be seen as soon as it is done;
        // field 4 is the count of wrong PINs.
        QTRY_COMPARE_WITH_TIMEOUT(f.keyring.item(service, account)->split('$').value(4), QByteArray("1"), 5000);
        // The count is stored while the answer is still open, which shows the order of the two
        // steps.
        QVERIFY(!pending.isFinished());
        QCOMPARE(f.run(pending).status, PinResult::Status::wrongPin);
        QVERIFY(f.run(lock.verifyPIN(u"9999"_qs)).ok());
        // The right PIN sets the count back from 1 to 0.
        QCOMPARE(f.keyring.item(service, account)->split('$').value(4), QByteArray("0"));
    }

    // The counts sit beside the verifier: a settings file without them resets nothing.
    void theCountsAreNotInTheSettings()
    {
        Fixture f;
        const QDateTime start(QDate(2025, 6, 1), QTime(10, 0));
        ScopedFixedClock clock(start);
        {
            AppLockService lock(f.keyring, f.settings);
            QVERIFY(f.run(lock.setPIN(u"9999"_qs)).ok());
            for (int i = 0; i < 4; ++i)
                QCOMPARE(f.run(lock.verifyPIN(u"0000"_qs)).status, PinResult::Status::wrongPin);
            QCOMPARE(f.run(lock.verifyPIN(u"0000"_qs)).status, PinResult::Status::waiting);
        }
        // An empty settings file beside the same keyring, as if the user had deleted the old one.
        QTemporaryDir otherDir;
        SettingsStore freshSettings(otherDir.filePath(u"settings.json"_qs));
        AppLockService restarted(f.keyring, freshSettings);
        const PinResult waited = f.run(restarted.verifyPIN(u"9999"_qs));
        QCOMPARE(waited.status, PinResult::Status::waiting);
        // The clock has not moved since the fifth try, so the full wait is left.
        QCOMPARE(waited.waitSeconds, 30);
        QVERIFY(!freshSettings.contains(u"appLock.failedAttempts"_qs) && !freshSettings.contains(u"appLock.retryAfter"_qs));
        Clock::setFixed(start.addSecs(31));
        QVERIFY(f.run(restarted.verifyPIN(u"9999"_qs)).ok());
    }

    // An item of the older form (the verifier alone, the counts in the settings) still
    // works, keeps its counts, and is written in the new form at the next try.
    void anItemOfTheOlderFormIsRead()
    {
        Fixture f;
        const QDateTime start(QDate(2025, 6, 1), QTime(10, 0));
        ScopedFixedClock clock(start);
        // Written past the service, since setPIN() would store the newer form with its counts.
        QVERIFY(waitFor(f.keyring.write(service, account, PinVerifier::make(u"2580"_qs))));
        // The state after a fifth wrong PIN: five tries and a wait of waitAfter(5), 30 seconds.
        f.settings.setInteger(u"appLock.failedAttempts"_qs, 5);
        f.settings.setValue(u"appLock.retryAfter"_qs, start.addSecs(30));
        AppLockService lock(f.keyring, f.settings);
        auto has = lock.hasPIN();
        QVERIFY(waitFor(has));
        QVERIFY(has.result());
        QCOMPARE(f.run(lock.verifyPIN(u"2580"_qs)).status, PinResult::Status::waiting);
        Clock::setFixed(start.addSecs(31));
        // The sixth try, counted as such: a wrong PIN now waits a minute.
        const PinResult sixth = f.run(lock.verifyPIN(u"0000"_qs));
        QCOMPARE(sixth.status, PinResult::Status::waiting);
        QCOMPARE(sixth.waitSeconds, 60);
        const QList<QByteArray> parts = f.keyring.item(service, account)->split('$');
        // The four fields of the verifier have become six, and the count went on from 5 to 6
        // instead of starting over.
        QCOMPARE(parts.size(), 6);
        QCOMPARE(parts[4], QByteArray("6"));
        // The old keys go once their counts are in the item, so the counts are kept in one place
        // only.
        QVERIFY(!f.settings.contains(u"appLock.failedAttempts"_qs));
        QVERIFY(!f.settings.contains(u"appLock.retryAfter"_qs));
        // Past the end of the sixth try's wait, at 31 + 60 = 91 seconds.
        Clock::setFixed(start.addSecs(100));
        QVERIFY(f.run(lock.verifyPIN(u"2580"_qs)).ok());
    }

    // One item holds salt and hash: a failed write leaves the old PIN working.
    void failedWriteKeepsTheOldPin()
    {
        Fixture f;
        AppLockService lock(f.keyring, f.settings);
        QVERIFY(f.run(lock.setPIN(u"1111"_qs)).ok());
        // Armed only after setPIN() has stored the first PIN, so the failure hits the next write,
        // the first one changePIN() makes.
        f.keyring.failNext(InMemorySecretStore::Operation::write,
                           SecretResult::failure(SecretResult::Status::failed, 7, u"QtKeychain error 7: broken"_qs));
        const PinResult failed = f.run(lock.changePIN(u"1111"_qs, u"2222"_qs));
        QCOMPARE(failed.status, PinResult::Status::keyringFailed);
        // The expected text is made without the detail string, so the message must not depend on
        // the keyring library's own wording.
        QCOMPARE(failed.message, BackendErrors::secretStoreText(SecretResult::failure(SecretResult::Status::failed, 7, {})));
        QVERIFY(f.run(lock.verifyPIN(u"1111"_qs)).ok());
        // The new PIN must not work either: a failed change leaves no trace of it.
        QCOMPARE(f.run(lock.verifyPIN(u"2222"_qs)).status, PinResult::Status::wrongPin);
    }

    void noKeyringSaysSo()
    {
        Fixture f;
        const SecretResult none = SecretResult::failure(SecretResult::Status::unavailable, 5, u"QtKeychain error 5"_qs);
        f.keyring.failAlways(InMemorySecretStore::Operation::write, none);
        // Reads fail as well as writes, so the same error comes back whichever the service does
        // first.
        f.keyring.failAlways(InMemorySecretStore::Operation::read, none);
        AppLockService lock(f.keyring, f.settings);
        const PinResult set = f.run(lock.setPIN(u"1234"_qs));
        QCOMPARE(set.status, PinResult::Status::keyringFailed);
        QCOMPARE(set.message, BackendErrors::secretStoreText(none));
        // A keyring that cannot be read must be reported as such and not as a wrong or absent PIN.
        QCOMPARE(f.run(lock.verifyPIN(u"1234"_qs)).message, BackendErrors::secretStoreText(none));
    }

    // The derivation runs in the pool: the GUI thread stays free meanwhile.
    void derivationLeavesTheGuiThreadFree()
    {
        Fixture f;
        AppLockService lock(f.keyring, f.settings);
        QElapsedTimer timer;
        timer.start();
        QFuture<PinResult> pending = lock.setPIN(u"2580"_qs);
        // Bounds only the time the call takes to return, not the derivation.
        QVERIFY(timer.elapsed() < 50);
        QVERIFY(!pending.isFinished());
        // Waits for the end, so the work is done before the service and the fixture are destroyed.
        QVERIFY(f.run(pending).ok());
    }
};

// Runs with a QCoreApplication, so events are handled but no display is needed.
QTEST_GUILESS_MAIN(TestAppLockService)
#include "tst_AppLockService.moc"
