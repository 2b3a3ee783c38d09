#pragma once

#include <QDateTime>
#include <QFuture>
#include <QObject>

#include <optional>

class SecretStore;
class SettingsStore;

// The kinds of biometric sensor; this system offers none.
enum class BiometricType { faceID, touchID, opticID, none };

// The one item of the app lock in the user's keyring (service
// "net.quenmoor.tillwise.applock", account "pin"): the PIN's verifier.
class KeychainService
{
public:
    static constexpr const char *service = "net.quenmoor.tillwise.applock";
    static constexpr const char *pinAccount = "pin";
};

// The outcome of a PIN operation: done, or a failure with its localised text (a wrong
// PIN, the wait after too many, a PIN too short, the keyring missing or failing).
struct PinResult
{
    enum class Status { done, wrongPin, waiting, tooShort, noPin, keyringFailed };
    Status status = Status::keyringFailed;
    QString message;
    qint64 waitSeconds = 0;

    bool ok() const { return status == Status::done; }
};

// Protects the window with a PIN (no view creates it yet). Only the PIN's verifier is
// kept, as one keyring item. After five wrong PINs in a row each further try waits,
// 30 seconds doubling with every wrong PIN up to an hour; the count and the end of the
// wait are kept in the settings ("appLock.failedAttempts", "appLock.retryAfter"), so a
// restart does not reset them. Without a keyring the lock says so and cannot be set.
// GUI thread; derivations run in the thread pool. The store and settings must outlive it.
class AppLockService final : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *enabledKey = "appLock.enabled";
    static constexpr const char *failedAttemptsKey = "appLock.failedAttempts";
    static constexpr const char *retryAfterKey = "appLock.retryAfter";
    static constexpr int minimumLength = 4;
    static constexpr int freeAttempts = 5;
    static constexpr qint64 firstWaitSeconds = 30;
    static constexpr qint64 longestWaitSeconds = 3600;

    AppLockService(SecretStore &secrets, SettingsStore &settings, QObject *parent = nullptr);

    bool isLocked() const { return m_locked; }
    bool isEnabled() const;
    // Off also unlocks.
    void setEnabled(bool enabled);
    BiometricType biometricType() const { return BiometricType::none; }
    bool isBiometricAvailable() const { return biometricType() != BiometricType::none; }

    QFuture<bool> hasPIN();
    // At least four characters; one new verifier replaces the old in one write, so a
    // failure leaves the old PIN working. Changes neither the switch nor the lock.
    QFuture<PinResult> setPIN(const QString &pin);
    // A match unlocks and clears the count; a miss counts (and leaves the lock as it was).
    QFuture<PinResult> verifyPIN(const QString &pin);
    // A wrong current PIN locks.
    QFuture<PinResult> changePIN(const QString &current, const QString &newPin);
    // Forgets the PIN and switches the lock off; errors are ignored.
    QFuture<void> removePIN();
    // No biometrics here: false, without any prompt.
    QFuture<bool> unlockWithBiometrics();
    void lockIfEnabled();
    void unlock();

    // How long after `failures` wrong PINs the next try must wait (0 within the free tries).
    static qint64 waitAfter(int failures);

Q_SIGNALS:
    void lockedChanged(bool locked);

private:
    void setLocked(bool locked);
    std::optional<qint64> secondsToWait() const;
    void recordFailure();
    void clearFailures();

    SecretStore &m_secrets;
    SettingsStore &m_settings;
    bool m_locked = false;
};
