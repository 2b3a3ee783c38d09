#pragma once

#include "system/PinVerifier.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPromise>

#include <functional>
#include <memory>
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
// kept, in one keyring item, and beside it the count of wrong PINs in a row and the end
// of the wait they earned: "<verifier>$<wrong PINs>$<retry after, Unix seconds, 0 none>",
// as hard to edit as the PIN itself, and kept over a restart. After five wrong PINs in a
// row each further try waits, 30 seconds doubling with every wrong PIN up to an hour.
// An attempt is written into the item before the slow derivation starts, and PIN
// operations run one at a time in the order asked, so attempts started together cannot
// run past the wait. An item of the older form (the verifier alone, the counts in the
// settings "appLock.failedAttempts" and "appLock.retryAfter") is read with those counts
// and written in the new form at the next attempt. Without a keyring the lock says so
// and cannot be set. GUI thread; derivations run in the thread pool. The store and
// settings must outlive it.
class AppLockService final : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *enabledKey = "appLock.enabled";
    // Where the counts were kept before they moved into the keyring item.
    static constexpr const char *legacyFailedAttemptsKey = "appLock.failedAttempts";
    static constexpr const char *legacyRetryAfterKey = "appLock.retryAfter";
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
    // At least four characters; one new item (verifier, no wrong PINs) replaces the old in
    // one write, so a failure leaves the old PIN working. Changes neither the switch nor
    // the lock.
    QFuture<PinResult> setPIN(const QString &pin);
    // A match unlocks and clears the count; a miss counts (and leaves the lock as it was).
    // An attempt that cannot be recorded is not made (keyringFailed).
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
    struct Item;
    using Step = std::function<void(std::function<void()> done)>;

    void setLocked(bool locked);
    // Runs `step` after every operation asked before it has called its `done`.
    void enqueue(Step step);
    void runNext();
    void attempt(const QString &pin, const std::shared_ptr<QPromise<PinResult>> &promise, std::function<void()> done);
    Item itemFrom(const QByteArray &stored) const;
    void clearLegacyCounts();

    SecretStore &m_secrets;
    SettingsStore &m_settings;
    bool m_locked = false;
    bool m_busy = false;
    QList<Step> m_queue;
};
