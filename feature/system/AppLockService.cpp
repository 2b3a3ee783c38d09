#include "system/AppLockService.h"

#include "backend/BackendErrors.h"
#include "core/Clock.h"
#include "core/SettingsStore.h"
#include "localization/L10n.h"
#include "platform/SecretStore.h"
#include "system/PinVerifier.h"

#include <QPointer>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace {

const QString service = QString::fromLatin1(KeychainService::service);
const QString account = QString::fromLatin1(KeychainService::pinAccount);

PinResult failure(PinResult::Status status, QString message, qint64 wait = 0)
{
    return PinResult{status, std::move(message), wait};
}

PinResult waiting(qint64 seconds)
{
    return failure(PinResult::Status::waiting, L10n::format(u"pin_try_again_in", {seconds}), seconds);
}

template<typename T>
std::shared_ptr<QPromise<T>> started()
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    return promise;
}

void settle(const std::shared_ptr<QPromise<PinResult>> &promise, PinResult result)
{
    promise->addResult(std::move(result));
    promise->finish();
}

} // namespace

AppLockService::AppLockService(SecretStore &secrets, SettingsStore &settings, QObject *parent)
    : QObject(parent), m_secrets(secrets), m_settings(settings)
{
    m_locked = isEnabled();
}

bool AppLockService::isEnabled() const
{
    return m_settings.boolValue(QLatin1String(enabledKey));
}

void AppLockService::setEnabled(bool enabled)
{
    m_settings.setBool(QLatin1String(enabledKey), enabled);
    if (!enabled)
        setLocked(false);
}

void AppLockService::setLocked(bool locked)
{
    if (m_locked == locked)
        return;
    m_locked = locked;
    Q_EMIT lockedChanged(locked);
}

void AppLockService::lockIfEnabled()
{
    if (isEnabled())
        setLocked(true);
}

void AppLockService::unlock()
{
    setLocked(false);
}

qint64 AppLockService::waitAfter(int failures)
{
    if (failures < freeAttempts)
        return 0;
    qint64 wait = firstWaitSeconds;
    for (int i = freeAttempts; i < failures && wait < longestWaitSeconds; ++i)
        wait *= 2;
    return std::min(wait, longestWaitSeconds);
}

std::optional<qint64> AppLockService::secondsToWait() const
{
    const std::optional<QDateTime> until = m_settings.date(QLatin1String(retryAfterKey));
    if (!until)
        return std::nullopt;
    const qint64 seconds = Clock::now().secsTo(*until);
    // A clock set back does not stretch the wait beyond its longest.
    if (seconds <= 0)
        return std::nullopt;
    return std::min(seconds, longestWaitSeconds);
}

void AppLockService::recordFailure()
{
    const int failures = int(m_settings.integer(QLatin1String(failedAttemptsKey))) + 1;
    m_settings.setInteger(QLatin1String(failedAttemptsKey), failures);
    if (const qint64 wait = waitAfter(failures); wait > 0)
        m_settings.setValue(QLatin1String(retryAfterKey), Clock::now().addSecs(wait));
}

void AppLockService::clearFailures()
{
    m_settings.remove(QLatin1String(failedAttemptsKey));
    m_settings.remove(QLatin1String(retryAfterKey));
}

QFuture<bool> AppLockService::hasPIN()
{
    return m_secrets.read(service, account).then(this, [](const SecretResult &read) {
        return read.value && PinVerifier::parse(*read.value).has_value();
    });
}

QFuture<PinResult> AppLockService::setPIN(const QString &pin)
{
    if (pin.toUcs4().size() < minimumLength)
        return readyFuture(failure(PinResult::Status::tooShort, L10n::format(u"pin_too_short", {qint64(minimumLength)})));
    auto promise = started<PinResult>();
    QtConcurrent::run([pin] { return PinVerifier::make(pin); }).then(this, [this, promise](const QByteArray &verifier) {
        if (verifier.isEmpty())
            return settle(promise, failure(PinResult::Status::keyringFailed, L10n::pin_save_error()));
        m_secrets.write(service, account, verifier).then(this, [promise](const SecretResult &written) {
            if (!written.succeeded())
                return settle(promise, failure(PinResult::Status::keyringFailed, BackendErrors::secretStoreText(written)));
            settle(promise, PinResult{PinResult::Status::done, {}, 0});
        });
    });
    return promise->future();
}

QFuture<PinResult> AppLockService::verifyPIN(const QString &pin)
{
    if (const std::optional<qint64> wait = secondsToWait())
        return readyFuture(waiting(*wait));
    auto promise = started<PinResult>();
    m_secrets.read(service, account).then(this, [this, promise, pin](const SecretResult &read) {
        if (!read.succeeded())
            return settle(promise, failure(PinResult::Status::keyringFailed, BackendErrors::secretStoreText(read)));
        const std::optional<PinVerifier::Verifier> verifier = read.value ? PinVerifier::parse(*read.value) : std::nullopt;
        if (!verifier)
            return settle(promise, failure(PinResult::Status::noPin, L10n::incorrect_pin()));
        QtConcurrent::run([pin, verifier = *verifier] { return PinVerifier::matches(pin, verifier); })
            .then(this, [this, promise](bool matched) {
                if (matched) {
                    clearFailures();
                    setLocked(false);
                    return settle(promise, PinResult{PinResult::Status::done, {}, 0});
                }
                recordFailure();
                if (const std::optional<qint64> wait = secondsToWait())
                    return settle(promise, waiting(*wait));
                settle(promise, failure(PinResult::Status::wrongPin, L10n::incorrect_pin()));
            });
    });
    return promise->future();
}

QFuture<PinResult> AppLockService::changePIN(const QString &current, const QString &newPin)
{
    auto promise = started<PinResult>();
    verifyPIN(current).then(this, [this, promise, newPin](const PinResult &checked) {
        if (!checked.ok()) {
            if (checked.status == PinResult::Status::wrongPin || checked.status == PinResult::Status::waiting)
                setLocked(true);
            return settle(promise, checked);
        }
        setPIN(newPin).then(this, [promise](const PinResult &set) { settle(promise, set); });
    });
    return promise->future();
}

QFuture<void> AppLockService::removePIN()
{
    auto promise = started<void>();
    m_secrets.remove(service, account).then(this, [this, promise](const SecretResult &) {
        clearFailures();
        setEnabled(false);
        setLocked(false);
        promise->finish();
    });
    return promise->future();
}

QFuture<bool> AppLockService::unlockWithBiometrics()
{
    return readyFuture(false);
}
